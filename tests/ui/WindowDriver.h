#pragma once
// The two windows of a run, made as the program makes them at start, and the
// ways a test drives them as a user does: real clicks and keys, and what it
// reads back from them.

#include <QApplication>
#include <QCheckBox>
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
#include "ui/LinkLabel.h"
#include "ui/MainWindow.h"
#include "ui/NbrSpinEdit.h"
#include "ui/PlotWindowLink.h"
#include "ui/ResultsBoxWidget.h"
#include "ui/U_CoeffDlg1.h"

// The main window's controls, found by their names in the layout, as a test
// reaches them; the window keeps them to itself.
struct MainWindowControls {
  explicit MainWindowControls(TForm1& form) : form_(form) {}

  template <class Control>
  Control* Find(const char* name) const {
    auto* control = form_.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("the main window has no control %s", name);
    return control;
  }

 private:
  TForm1& form_;

 public:
  QLabel* const XLbl = Find<QLabel>("XLbl");
  QLabel* const YLbl = Find<QLabel>("YLbl");
  QLabel* const Label3 = Find<QLabel>("Label3");
  QLabel* const Label5 = Find<QLabel>("Label5");
  QLabel* const Label4 = Find<QLabel>("Label4");
  QLabel* const ZLbl = Find<QLabel>("ZLbl");
  QLabel* const WLbl = Find<QLabel>("WLbl");
  QLabel* const Label8 = Find<QLabel>("Label8");
  QLabel* const CurrentLbl = Find<QLabel>("CurrentLbl");
  QLabel* const DescLbl = Find<QLabel>("DescLbl");
  QPushButton* const Solvebtn = Find<QPushButton>("Solvebtn");
  TResultsBox* const Memo1 = Find<TResultsBox>("Memo1");
  QPlainTextEdit* const Memo2 = Find<QPlainTextEdit>("Memo2");
  QLineEdit* const Xedt = Find<QLineEdit>("Xedt");
  QLineEdit* const YEdt = Find<QLineEdit>("YEdt");
  QLineEdit* const MaxiterEdt = Find<QLineEdit>("MaxiterEdt");
  QLineEdit* const MaxTolEdt = Find<QLineEdit>("MaxTolEdt");
  TLinkLabel* const StaticText1 = Find<TLinkLabel>("StaticText1");
  QCheckBox* const VerboseBox = Find<QCheckBox>("VerboseBox");
  QPushButton* const SetCoeffBtn = Find<QPushButton>("SetCoeffBtn");
  QLineEdit* const ZEdt = Find<QLineEdit>("ZEdt");
  QLineEdit* const WEdt = Find<QLineEdit>("WEdt");
  TNbrSpinEdit* const NbrVar = Find<TNbrSpinEdit>("NbrVar");
  QPushButton* const LoadBtn = Find<QPushButton>("LoadBtn");
  QPushButton* const SaveBtn = Find<QPushButton>("SaveBtn");
  QPushButton* const PlotBtn = Find<QPushButton>("PlotBtn");
};

template <class ServicesType>
struct ProgramOn {
  ServicesType services;
  TForm1 form{services};
  MainWindowControls ui{form};
  int beeps = 0;  // refused keys of the spin box

  template <class... Args>
  explicit ProgramOn(Args&&... args) : services(std::forward<Args>(args)...) {
    Form1 = &form;
    LinkPlotWindow(form, services);
    ui.NbrVar->SetBeep([this] { ++beeps; });
  }
  ~ProgramOn() { Form1 = nullptr; }

  // The coefficient dialog, built as the program builds it when first needed.
  TCoeffDlg& Dialog() { return form.CoeffDialog(); }
  // Whether anything has needed the dialog yet.
  bool DialogBuilt() const { return form.findChild<TCoeffDlg*>() != nullptr; }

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

inline QStringList Lines(const TResultsBox* memo) {
  QStringList lines;
  for (long i = 0; i < memo->blockCount(); ++i) lines << memo->Line(i).toString();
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

inline void ClickSolve(Program& p) { QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton); }

// "Load" with `path` chosen in the open dialog.
inline void LoadThroughDialog(Program& p, const QString& path) {
  p.services.openAnswers.push_back(path);
  QTest::mouseClick(p.ui.LoadBtn, Qt::LeftButton);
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
    for (const CellText& cell : cells) TypeInto(p.Dialog().Coeffs[cell.row][cell.column].Edit, cell.text);
    QTest::mouseClick(DialogButton(p.Dialog(), "OKBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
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
  Snapshot s{Lines(p.ui.Memo1), p.ui.NbrVar->text(), p.ui.MaxiterEdt->text(),
             p.ui.MaxTolEdt->text(), p.ui.DescLbl->text(), p.ui.CurrentLbl->text(),
             p.form.OpenDialog1.FileName, p.form.SaveDialog1.FileName, {}, AnyCellMarked(p.Dialog())};
  for (int i = 1; i <= kMaxVars; ++i) s.cells << RowTexts(p.Dialog(), i);
  return s;
}

inline char* toString(const Snapshot& s) {
  const QString text = QStringList{s.memo.join('|'), s.nbrVar, s.maxIter, s.maxTol, s.description,
                                   s.current, s.openName, s.saveName, s.cells.join(',')}
                           .join(QStringLiteral(" / "));
  return qstrdup(text.toUtf8().constData());
}
