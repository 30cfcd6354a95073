#include "ui/QtServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

constexpr int kInputBoxMaxLength = 255;

// True when the entry's patterns, the text in its last parentheses, hold "*.*".
bool MeansEveryFile(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return false;
  const QStringList patterns =
      filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return patterns.contains(QStringLiteral("*.*"));
}

// "*.*" is the desktop's name for every file, but as a pattern it wants a
// dot in the name; so while such an entry is chosen, Qt's own dialog is given
// "*" to show. Choosing it also made the dialog give the typed name the
// extension "*" ("case.ini" became "case.*"): the name is put back. (A dialog
// of the desktop has no such model and its own rules.)
void ShowEveryFileForStarDotStar(QFileDialog& dialog) {
  auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto lastName = std::make_shared<QString>();
  if (nameEdit != nullptr) {
    QObject::connect(nameEdit, &QLineEdit::textChanged, &dialog, [lastName](const QString& name) {
      if (!name.contains(QLatin1Char('*'))) *lastName = name;
    });
  }
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, nameEdit, lastName](const QString& filter) {
        if (!MeansEveryFile(filter)) return;
        if (auto* model = dialog.findChild<QFileSystemModel*>())
          model->setNameFilters({QStringLiteral("*")});
        if (nameEdit != nullptr && nameEdit->text().endsWith(QStringLiteral(".*")))
          nameEdit->setText(*lastName);
      },
      // After the dialog has applied the entry's own patterns.
      Qt::QueuedConnection);
}

}  // namespace

QtServices::QtServices(QString title) : title_(std::move(title)) {}

QWidget* QtServices::Owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* scoped = ScopedOwner()) return scoped;
  if (owner_) return owner_;
  return QApplication::activeWindow();
}

void QtServices::ShowMessage(const QString& text) {
  BeforeModal();
  QMessageBox box(QMessageBox::NoIcon, title_, text, QMessageBox::Ok, Owner());
  // A file name or a text from a file shows as written, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtServices::ShowFloatError(const QString& text) {
  BeforeModal();
  QMessageBox box(QMessageBox::Critical, title_, text + QLatin1Char('.'), QMessageBox::Ok,
                  Owner());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString QtServices::InputBox(const QString& caption, const QString& prompt,
                             const QString& proposed) {
  return QueryBox(caption, prompt, proposed).value_or(proposed);
}

std::optional<QString> QtServices::QueryBox(const QString& caption, const QString& prompt,
                                            const QString& proposed) {
  BeforeModal();
  QInputDialog box(Owner());
  box.setWindowTitle(caption);
  box.setInputMode(QInputDialog::TextInput);
  box.setLabelText(prompt);
  if (auto* label = box.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
  box.setTextValue(proposed);
  // QInputDialog has no length limit of its own; its one line edit has. A
  // longer proposed text (from a case file) is shown and returned whole.
  if (auto* line = box.findChild<QLineEdit*>())
    line->setMaxLength(std::max(kInputBoxMaxLength, static_cast<int>(proposed.size())));
  if (box.exec() != QDialog::Accepted) return std::nullopt;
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
  ShowEveryFileForStarDotStar(dialog);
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
