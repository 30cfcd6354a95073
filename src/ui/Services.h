#pragma once
// Everything modal the program asks of the desktop, behind one small
// interface: the real one shows Qt boxes and dialogs, tests script the
// answers. Nothing here blocks in a test.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "rtl/Messages.h"

class QWidget;

// The settings of a file-open or file-save dialog, kept between uses.
struct TFileDialogSettings {
  QString InitialDir;  // ends in the path separator
  QString FileName;    // full path of the file last chosen, or empty
  // One entry a file type, as "description (patterns)".
  QStringList Filter;
  QString DefaultExt;  // added to a name typed without an extension
  // When false the open dialog also takes the name of a file that does not
  // exist (a missing case file loads as the defaults).
  bool FileMustExist = false;
  // When true the save dialog asks before replacing an existing file.
  bool ConfirmOverwrite = false;
};

class Services {
 public:
  virtual ~Services() = default;

  // A modal box with one OK button; returns when it is closed.
  virtual void ShowMessage(const QString& text) = 0;
  // The box for a floating-point error that ended a handler: the error's
  // text with a full stop, the error icon and one OK button.
  virtual void ShowFloatError(const QString& text) = 0;
  // A one-line input box: typing stops at 255 characters, or at the length of
  // a longer `proposed`, which is shown whole. OK returns the box's
  // text; Cancel returns `proposed` unchanged.
  virtual QString InputBox(const QString& caption, const QString& prompt,
                           const QString& proposed) = 0;
  // The same box for a caller that must tell Cancel apart: Cancel, Escape
  // or closing the box answer nothing.
  virtual std::optional<QString> QueryBox(const QString& caption, const QString& prompt,
                                          const QString& proposed) = 0;
  // Each returns true when a file was chosen, and then sets
  // `dialog.FileName` to its full path.
  virtual bool ExecuteOpen(TFileDialogSettings& dialog) = 0;
  virtual bool ExecuteSave(TFileDialogSettings& dialog) = 0;
  // Opens an address in the desktop's browser; the outcome is ignored.
  virtual void OpenUrl(const QString& address) = 0;

  // Runs before every modal box or dialog, so that whatever a handler has
  // written is on screen while the user reads the box.
  void SetBeforeModal(std::function<void()> hook) { beforeModal_ = std::move(hook); }

  // While one lives, the boxes and dialogs open over `window`: a box asked
  // for from a second window belongs to it, so the main window does not
  // rise above the window the user is working in.
  class OwnedBy {
   public:
    OwnedBy(Services& services, QWidget* window)
        : services_(services), before_(std::exchange(services.scopedOwner_, window)) {}
    ~OwnedBy() { services_.scopedOwner_ = before_; }
    OwnedBy(const OwnedBy&) = delete;
    OwnedBy& operator=(const OwnedBy&) = delete;

   private:
    Services& services_;
    QWidget* before_;
  };

 protected:
  void BeforeModal() {
    if (beforeModal_) beforeModal_();
  }
  // The window of the innermost OwnedBy, else null.
  QWidget* ScopedOwner() const { return scopedOwner_; }

 private:
  std::function<void()> beforeModal_;
  QWidget* scopedOwner_ = nullptr;
};

// Routes the core's message hook to the services, so that a message of the
// solver ("Jacobian invverse calc failed") shows as the same modal box.
class ServicesMessageHandler final : public rtl::MessageHandler {
 public:
  explicit ServicesMessageHandler(Services& services) : services_(services) {}
  void ShowMessage(std::string_view text) override {
    services_.ShowMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

 private:
  Services& services_;
};
