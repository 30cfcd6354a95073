#pragma once
// Scripted services for the window tests: every modal box is recorded, and
// the answers of the input box and the file dialogs come from queues. An
// empty queue answers Cancel.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/Services.h"

class FakeServices final : public Services {
 public:
  struct InputCall {
    QString caption;
    QString prompt;
    QString proposed;
  };
  struct FileCall {
    bool save;
    TFileDialogSettings settings;  // as the dialog was asked to open
  };

  // Every box and dialog in the order shown, as "kind: text".
  std::vector<QString> log;
  // The window each of them opened over (null: the services' own choice).
  std::vector<const QWidget*> owners;
  std::vector<QString> messages;
  std::vector<QString> floatErrors;
  std::vector<InputCall> inputCalls;
  std::vector<FileCall> fileCalls;
  std::vector<QString> openedUrls;

  // The text typed into the next input boxes; nullopt is Cancel.
  std::deque<std::optional<QString>> inputAnswers;
  // The files chosen in the next open and save dialogs; nullopt is Cancel.
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;

  // Runs while each box is "open", after the before-modal hook: a test looks
  // at the windows as the user would see them behind the box.
  std::function<void()> whileModal;

  void ShowMessage(const QString& text) override {
    Modal(QStringLiteral("message"), text);
    messages.push_back(text);
  }
  void ShowFloatError(const QString& text) override {
    Modal(QStringLiteral("float error"), text);
    floatErrors.push_back(text);
  }
  QString InputBox(const QString& caption, const QString& prompt,
                   const QString& proposed) override {
    Modal(QStringLiteral("input"), caption);
    inputCalls.push_back({caption, prompt, proposed});
    const std::optional<QString> answer = Next(inputAnswers);
    return answer ? *answer : proposed;
  }
  std::optional<QString> QueryBox(const QString& caption, const QString& prompt,
                                  const QString& proposed) override {
    Modal(QStringLiteral("query"), caption);
    inputCalls.push_back({caption, prompt, proposed});
    return Next(inputAnswers);
  }
  bool ExecuteOpen(TFileDialogSettings& dialog) override { return File(dialog, false); }
  bool ExecuteSave(TFileDialogSettings& dialog) override { return File(dialog, true); }
  void OpenUrl(const QString& address) override { openedUrls.push_back(address); }

 private:
  void Modal(const QString& kind, const QString& text) {
    BeforeModal();
    log.push_back(kind + QStringLiteral(": ") + text);
    owners.push_back(ScopedOwner());
    if (whileModal) whileModal();
  }

  bool File(TFileDialogSettings& dialog, bool save) {
    Modal(save ? QStringLiteral("save") : QStringLiteral("open"), dialog.FileName);
    fileCalls.push_back({save, dialog});
    const std::optional<QString> chosen = Next(save ? saveAnswers : openAnswers);
    if (!chosen) return false;
    dialog.FileName = *chosen;
    return true;
  }

  static std::optional<QString> Next(std::deque<std::optional<QString>>& queue) {
    if (queue.empty()) return std::nullopt;
    std::optional<QString> answer = queue.front();
    queue.pop_front();
    return answer;
  }
};
