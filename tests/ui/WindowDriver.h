#pragma once
// The two windows of a run, made as the program makes them at start, and the
// ways a test drives them as a user does: real clicks and keys.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <utility>

#include "ui/FakeServices.h"
#include "ui/MainWindow.h"
#include "ui/NbrSpinEdit.h"
#include "ui/U_CoeffDlg1.h"

template <class ServicesType>
struct ProgramOn {
  ServicesType services;
  TForm1 form{services};
  TCoeffDlg dialog{&form};
  int beeps = 0;  // refused keys of the spin box

  template <class... Args>
  explicit ProgramOn(Args&&... args) : services(std::forward<Args>(args)...) {
    Form1 = &form;
    CoeffDlg = &dialog;
    form.NbrVar->SetBeep([this] { ++beeps; });
  }
  ~ProgramOn() {
    CoeffDlg = nullptr;
    Form1 = nullptr;
  }

  // Shows the main window and waits for its first activation.
  [[nodiscard]] bool Start() {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return false;
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
  }
};

using Program = ProgramOn<FakeServices>;

inline QStringList Lines(const QPlainTextEdit* memo) {
  QStringList lines;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
    lines << block.text();
  return lines;
}

// What Memo1 holds after start: the default case listed.
inline const QStringList kDefaultListing = {
    "Current equations:", "Eq 1: ", " X^2 + Y^2 - 4.00 = 0", "",
    "Eq 2: ",             " X^2 - Y - 1.00 = 0", "",
};

// Types into a box as a user does: click into it, select all, type (or
// delete when `text` is empty).
inline void TypeInto(QLineEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Delete);
  } else {
    QTest::keyClicks(edit, text);
  }
}

// Calls `act` on the modal widget as soon as one is open.
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}
