#include "ui/QtServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace {
constexpr int kInputBoxMaxLength = 255;
}

QtServices::QtServices(QString title) : title_(std::move(title)) {}

QWidget* QtServices::Owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (owner_) return owner_;
  return QApplication::activeWindow();
}

void QtServices::ShowMessage(const QString& text) {
  BeforeModal();
  QMessageBox box(QMessageBox::NoIcon, title_, text, QMessageBox::Ok, Owner());
  box.exec();
}

void QtServices::ShowFloatError(const QString& text) {
  BeforeModal();
  QMessageBox box(QMessageBox::Critical, title_, text + QLatin1Char('.'), QMessageBox::Ok,
                  Owner());
  box.exec();
}

QString QtServices::InputBox(const QString& caption, const QString& prompt,
                             const QString& proposed) {
  BeforeModal();
  QInputDialog box(Owner());
  box.setWindowTitle(caption);
  box.setInputMode(QInputDialog::TextInput);
  box.setLabelText(prompt);
  box.setTextValue(proposed);
  // QInputDialog has no length limit of its own; its one line edit has.
  if (auto* line = box.findChild<QLineEdit*>()) line->setMaxLength(kInputBoxMaxLength);
  if (box.exec() != QDialog::Accepted) return proposed;
  return box.textValue();
}

bool QtServices::ExecuteFileDialog(TFileDialogSettings& settings, bool save) {
  BeforeModal();
  QFileDialog dialog(Owner());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save || !settings.FileMustExist ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  if (save && !settings.ConfirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(settings.Filter);
  dialog.setDefaultSuffix(settings.DefaultExt);
  if (!settings.FileName.isEmpty()) {
    const QFileInfo current(settings.FileName);
    dialog.setDirectory(current.isAbsolute() ? current.absolutePath() : settings.InitialDir);
    dialog.selectFile(current.fileName());
  } else {
    dialog.setDirectory(settings.InitialDir);
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  settings.FileName = QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath());
  return true;
}

bool QtServices::ExecuteOpen(TFileDialogSettings& dialog) {
  return ExecuteFileDialog(dialog, false);
}

bool QtServices::ExecuteSave(TFileDialogSettings& dialog) {
  return ExecuteFileDialog(dialog, true);
}

void QtServices::OpenUrl(const QString& address) {
  QDesktopServices::openUrl(QUrl(address));
}
