#pragma once
// The spin box of the number of variables: a whole-number edit box with up
// and down buttons, 1 to 4. Typing is limited to digits and the characters
// of a signed decimal, pasting is not, so the text can hold anything; every
// reader takes the count in use, which always lies in 1 to 4.

#include <QLineEdit>
#include <functional>
#include <string_view>

class QToolButton;

// The variable count in use of a spin box text: the text as a 32-bit whole
// number (rtl::ReadWhole), 1 when it is none, brought into 1 to 4.
int VariableCountFromText(std::string_view text);

class TNbrSpinEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kMinValue = 1;
  static constexpr int kMaxValue = 4;

  explicit TNbrSpinEdit(QWidget* parent = nullptr);

  // The count in use of the current text.
  int Value() const;
  // Writes `value` brought into 1 to 4; raises Change only when that
  // changes the text.
  void SetValue(int value);
  // What the buttons and the arrow keys do: steps the count in use.
  void StepBy(int steps);

  // Replaces the beep that refuses a typed character (tests count it).
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  // Every change of the text, whatever made it; none when a text is set to
  // what the box already holds.
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static bool IsTypeable(QChar c);
  bool RefuseTyped(const QString& typed);
  void TextChanged(const QString& text);
  void PlaceButtons();

  QToolButton* up_;
  QToolButton* down_;
  QString lastText_;
  std::function<void()> beep_;
};
