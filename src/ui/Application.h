#pragma once
// The application object. An allocation failure that an event handler lets
// through ends that handler where the event was delivered, shows the box
// "Not enough memory to finish this command", and the program goes on with
// what it has; without this the exception would end the program.

#include <QApplication>
#include <functional>

inline constexpr const char* kOutOfMemoryText = "Not enough memory to finish this command";

class TApplication final : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  // How the box is shown (the program's services); until set, the failure
  // is only stopped.
  void SetOutOfMemoryBox(std::function<void()> show) { showOutOfMemory_ = std::move(show); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::function<void()> showOutOfMemory_;
};
