#pragma once
// The plot window's keyboard. The plane keeps the focus when a button, a
// check box or an axis box is clicked, so the arrow keys move the crosshair
// at once; in step mode Page Up, Page Down, Home and End step wherever the
// focus is in the window, except in the step panel while its text scrolls,
// where they scroll it, and in a choice box, where they choose; Ctrl+C copies the step panel's selected text when it
// has one, the picture otherwise.

#include <QObject>
#include <vector>

class QPlainTextEdit;
class QShortcut;
class QWidget;

namespace plot {

class TPlotKeys : public QObject {
  Q_OBJECT

 public:
  // Set up once the window's controls exist.
  TPlotKeys(QWidget* window, QPlainTextEdit* stepPanel);

  void SetStepMode(bool on);

 signals:
  void StepKey(int key);
  void CopyPicture();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PanelScrolls() const;

  QPlainTextEdit* stepPanel_;
  std::vector<QShortcut*> stepShortcuts_;
};

}  // namespace plot
