#pragma once
// The two windows of a run, made as the program makes them at start, and the
// ways a test drives them as a user does: real clicks and keys, and what it
// reads back from them.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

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

// What Solve adds to it for the default case.
inline const QString kRule = QStringLiteral("-----------------------------");
inline const QStringList kDefaultSolved = {kRule, "Solved in 5 iterations", "SOLUTION", "  X = 1.5175  Y = 1.3028"};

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

inline void ClickSolve(Program& p) { QTest::mouseClick(p.form.Solvebtn, Qt::LeftButton); }

// "Load" with `path` chosen in the open dialog.
inline void LoadThroughDialog(Program& p, const QString& path) {
  p.services.openAnswers.push_back(path);
  QTest::mouseClick(p.form.LoadBtn, Qt::LeftButton);
}

inline QPushButton* DialogButton(TCoeffDlg& dialog, const char* name) {
  return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

struct CellText {
  int row;
  int column;
  QString text;
};

// "Set coefficients": types the texts into the shown dialog and presses OK.
inline void EditCoefficients(Program& p, const std::vector<CellText>& cells) {
  WhenModal([&p, cells](QWidget*) {
    for (const CellText& cell : cells) TypeInto(p.dialog.Coeffs[cell.row][cell.column].Edit, cell.text);
    QTest::mouseClick(DialogButton(p.dialog, "OKBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(p.form.SetCoeffBtn, Qt::LeftButton);
}

inline QStringList RowTexts(const TCoeffDlg& dialog, int row) {
  QStringList texts;
  for (int j = 1; j <= kCoeffColumns; ++j) texts << dialog.Coeffs[row][j].Edit->text();
  return texts;
}

inline bool AnyCellMarked(const TCoeffDlg& dialog) {
  for (int i = 1; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j)
      if (TCoeffDlg::IsCellMarked(dialog.Coeffs[i][j].Edit)) return true;
  return false;
}

// Everything a failed command must leave as it was.
struct Snapshot {
  QStringList memo;
  QString nbrVar, maxIter, maxTol, description, current, openName, saveName;
  QStringList cells;
  bool marked;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(Program& p) {
  Snapshot s{Lines(p.form.Memo1), p.form.NbrVar->text(), p.form.MaxiterEdt->text(),
             p.form.MaxTolEdt->text(), p.form.DescLbl->text(), p.form.CurrentLbl->text(),
             p.form.OpenDialog1.FileName, p.form.SaveDialog1.FileName, {}, AnyCellMarked(p.dialog)};
  for (int i = 1; i <= kMaxVars; ++i) s.cells << RowTexts(p.dialog, i);
  return s;
}

inline char* toString(const Snapshot& s) {
  const QString text = QStringList{s.memo.join('|'), s.nbrVar, s.maxIter, s.maxTol, s.description,
                                   s.current, s.openName, s.saveName, s.cells.join(',')}
                           .join(QStringLiteral(" / "));
  return qstrdup(text.toUtf8().constData());
}
