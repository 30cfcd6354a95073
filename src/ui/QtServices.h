#pragma once
// The services on real Qt boxes and dialogs.

#include <QPointer>
#include <QWidget>

#include "ui/Services.h"

class QtServices final : public Services {
 public:
  // `title` is the caption of every box (see ApplicationTitle).
  explicit QtServices(QString title);

  // The window the boxes are centred on, unless an OwnedBy names another;
  // the active window when none is set.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  const QString& Title() const { return title_; }

  void ShowMessage(const QString& text) override;
  void ShowFloatError(const QString& text) override;
  QString InputBox(const QString& caption, const QString& prompt,
                   const QString& proposed) override;
  std::optional<QString> QueryBox(const QString& caption, const QString& prompt,
                                  const QString& proposed) override;
  bool ExecuteOpen(TFileDialogSettings& dialog) override;
  bool ExecuteSave(TFileDialogSettings& dialog) override;
  void OpenUrl(const QString& address) override;

 private:
  QWidget* Owner() const;
  bool ExecuteFileDialog(TFileDialogSettings& settings, bool save);

  QString title_;
  QPointer<QWidget> owner_;
};
