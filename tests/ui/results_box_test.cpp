// The results box as a user works in it, on the offscreen platform: keys,
// the mouse, the clipboard, undo of the user's own edits, wrapping at its
// width, its scroll bar, its context menu, and what a screen reader reads
// of it.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/ResultsBoxAccessible.h"
#include "ui/ResultsBoxWidget.h"

// A key press as a table row gives it.
struct Key {
  int key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text = {};
};
using Keys = std::vector<Key>;
Q_DECLARE_METATYPE(Keys)

namespace {

// The space the box leaves between its frame and its text.
constexpr int kMargin = 4;

void Press(TResultsBox& box, const Keys& keys) {
  for (const Key& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QApplication::sendEvent(&box, &release);
  }
}

Key Typed(QChar c) { return {c.toUpper().unicode(), Qt::NoModifier, QString(c)}; }

// The platform's keys for a standard action (Ctrl+Y or Ctrl+Shift+Z for redo).
Key StandardKey(QKeySequence::StandardKey action) {
  const QKeyCombination combination = QKeySequence(action)[0];
  return {combination.key(), combination.keyboardModifiers()};
}

Keys TypedText(const QString& text) {
  Keys keys;
  for (const QChar c : text) keys.push_back(Typed(c));
  return keys;
}

// A box of a given size, shown and focused, with `text` put in as the program
// puts its lines.
struct ShownBox {
  TResultsBox box;
  explicit ShownBox(const QString& text, QSize size = {300, 200}) {
    box.resize(size);
    box.show();
    box.AppendAtEnd(text, false);
    box.activateWindow();
    box.setFocus();
  }
  bool Ready() { return QTest::qWaitForWindowExposed(&box); }

  // The left half of character `column` of the first row of line `line`,
  // `top` the line shown first, while every line shown takes one row.
  QPoint At(long line, long column, long top = 0) const {
    const QFontMetrics metrics(box.font());
    const int row = static_cast<int>(std::ceil(QFontMetricsF(box.font()).height()));
    const QString text = box.Line(line).toString();
    const int x = kMargin + metrics.horizontalAdvance(text.left(column)) +
                  metrics.horizontalAdvance(text.mid(column, 1)) / 4;
    return {x, kMargin + static_cast<int>(line - top) * row + row / 2};
  }
};

QStringList Lines(const TResultsBox& box) {
  QStringList lines;
  for (long i = 0; i < box.blockCount(); ++i) lines << box.Line(i).toString();
  return lines;
}

}  // namespace

class ResultsBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void keysEditAndMove_data();
  void keysEditAndMove();
  void keysSelect_data();
  void keysSelect();
  void mouseSelects();
  void selectAllCopyAndPaste();
  void pasteReplacesTheSelection_data();
  void pasteReplacesTheSelection();
  void undoTakesBackTheUsersEditsOnly();
  void longLinesWrapAtTheBoxsWidth();
  void theEndComesIntoViewAsLinesArrive();
  void aReadOnlyBoxTakesNoEdits();
  void contextMenuOffersWhatCanBeDone_data();
  void contextMenuOffersWhatCanBeDone();
  void aScreenReaderReadsAndSelectsTheText();
  void aScreenReaderHearsOfChanges();
};

void ResultsBoxTest::keysEditAndMove_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<Keys>("keys");
  QTest::addColumn<QString>("result");
  // The caret starts at the end, where the last append left it.
  QTest::newRow("typing at the end") << "ab" << TypedText("cd") << "abcd";
  QTest::newRow("Backspace") << "ab\ncd" << Keys{{Qt::Key_Backspace}} << "ab\nc";
  QTest::newRow("Backspace joins lines") << "ab\ncd" << Keys{{Qt::Key_Home}, {Qt::Key_Backspace}} << "abcd";
  QTest::newRow("Delete at the end does nothing") << "ab" << Keys{{Qt::Key_Delete}} << "ab";
  QTest::newRow("Delete joins lines") << "ab\ncd" << Keys{{Qt::Key_Up}, {Qt::Key_End}, {Qt::Key_Delete}}
                                      << "abcd";
  QTest::newRow("Return splits a line")
      << "abcd" << Keys{{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Return, Qt::NoModifier, "\r"}} << "ab\ncd";
  QTest::newRow("Ctrl+Home, then typing") << "ab\ncd" << Keys{{Qt::Key_Home, Qt::ControlModifier}, Typed('x')}
                                          << "xab\ncd";
  QTest::newRow("Up keeps the column") << "abcd\nab" << Keys{{Qt::Key_Up}, Typed('x')} << "abxcd\nab";
  QTest::newRow("Down from the last line goes to its end")
      << "ab\ncd" << Keys{{Qt::Key_Home}, {Qt::Key_Down}, Typed('x')} << "ab\ncdx";
  QTest::newRow("Ctrl+Left moves by word")
      << "one two" << Keys{{Qt::Key_Left, Qt::ControlModifier}, Typed('x')} << "one xtwo";
  QTest::newRow("Ctrl+Right moves by word")
      << "one two" << Keys{{Qt::Key_Home}, {Qt::Key_Right, Qt::ControlModifier}, Typed('x')} << "one xtwo";
  QTest::newRow("Left at the start stays") << "ab" << Keys{{Qt::Key_Home}, {Qt::Key_Left}, Typed('x')} << "xab";
  QTest::newRow("Right past the end of a line")
      << "ab\ncd" << Keys{{Qt::Key_Up}, {Qt::Key_End}, {Qt::Key_Right}, Typed('x')} << "ab\nxcd";
  QTest::newRow("Ctrl+letter types nothing") << "ab" << Keys{{Qt::Key_B, Qt::ControlModifier, "\x02"}} << "ab";
}

void ResultsBoxTest::keysEditAndMove() {
  QFETCH(QString, text);
  QFETCH(Keys, keys);
  QFETCH(QString, result);
  ShownBox shown(text);
  QVERIFY(shown.Ready());
  Press(shown.box, keys);
  QCOMPARE(shown.box.toPlainText(), result);
}

void ResultsBoxTest::keysSelect_data() {
  QTest::addColumn<Keys>("keys");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QString>("afterTypingX");
  // On "one two\none tw", the caret at the end.
  QTest::newRow("Shift+Left") << Keys{{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}} << "tw"
                              << "one two\none x";
  QTest::newRow("Shift+Home") << Keys{{Qt::Key_Home, Qt::ShiftModifier}} << "one tw" << "one two\nx";
  QTest::newRow("Shift+Up") << Keys{{Qt::Key_Up, Qt::ShiftModifier}} << "o\none tw" << "one twx";
  QTest::newRow("Ctrl+Shift+Home") << Keys{{Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier}}
                                   << "one two\none tw" << "x";
  QTest::newRow("Ctrl+Shift+Left") << Keys{{Qt::Key_Up}, {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier}}
                                   << "tw" << "one xo\none tw";
  QTest::newRow("a move without Shift ends the selection")
      << Keys{{Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_Right}} << "" << "one two\noxne tw";
}

void ResultsBoxTest::keysSelect() {
  QFETCH(Keys, keys);
  QFETCH(QString, selected);
  QFETCH(QString, afterTypingX);
  ShownBox shown("one two\none tw");
  QVERIFY(shown.Ready());
  Press(shown.box, keys);
  QCOMPARE(shown.box.SelectedText(), selected);
  Press(shown.box, {Typed('x')});
  QCOMPARE(shown.box.toPlainText(), afterTypingX);
}

void ResultsBoxTest::mouseSelects() {
  ShownBox shown("Solved in 5 iterations\nSOLUTION\n  X = 1.5175  Y = 1.3028");
  QVERIFY(shown.Ready());
  QWidget* view = shown.box.viewport();

  // A click puts the caret; a drag selects across lines.
  QTest::mouseClick(view, Qt::LeftButton, {}, shown.At(0, 10));
  QCOMPARE(shown.box.Caret(), (TResultsBox::Position{0, 10}));
  QVERIFY(!shown.box.HasSelection());
  QTest::mousePress(view, Qt::LeftButton, {}, shown.At(0, 10));
  QTest::mouseMove(view, shown.At(1, 3));
  QTest::mouseRelease(view, Qt::LeftButton, {}, shown.At(1, 3));
  QCOMPARE(shown.box.SelectedText(), QStringLiteral("5 iterations\nSOL"));

  // Shift+click extends from the caret's anchor.
  QTest::mouseClick(view, Qt::LeftButton, {}, shown.At(0, 0));
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, shown.At(0, 6));
  QCOMPARE(shown.box.SelectedText(), QStringLiteral("Solved"));

  // A double click selects a word.
  QTest::mouseDClick(view, Qt::LeftButton, {}, shown.At(1, 4));
  QCOMPARE(shown.box.SelectedText(), QStringLiteral("SOLUTION"));
  // A click below the last line goes to the last line.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(kMargin, view->height() - 5));
  QCOMPARE(shown.box.Caret(), (TResultsBox::Position{2, 0}));
}

void ResultsBoxTest::selectAllCopyAndPaste() {
  ShownBox shown("Current equations:\nEq 1: \n");
  QVERIFY(shown.Ready());
  QGuiApplication::clipboard()->clear();
  Press(shown.box, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier}});
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Current equations:\nEq 1: \n"));
  // Copy leaves the text as it was; paste at the end adds it once more.
  Press(shown.box, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
  QCOMPARE(Lines(shown.box), QStringList({"Current equations:", "Eq 1: ", "Current equations:", "Eq 1: ", ""}));
  // Ctrl+X takes the selection to the clipboard.
  Press(shown.box, {{Qt::Key_Up, Qt::ShiftModifier}, {Qt::Key_X, Qt::ControlModifier}});
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Eq 1: \n"));
  QCOMPARE(Lines(shown.box), QStringList({"Current equations:", "Eq 1: ", "Current equations:", ""}));
}

void ResultsBoxTest::pasteReplacesTheSelection_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QStringList>("lines");
  // Into "abc|def", "bc" selected.
  QTest::newRow("one line") << "XY" << QStringList{"aXYdef"};
  QTest::newRow("two lines") << "X\nY" << QStringList{"aX", "Ydef"};
  QTest::newRow("Windows line ends") << "X\r\nY\r\n" << QStringList{"aX", "Y", "def"};
  QTest::newRow("old Mac line ends") << "X\rY" << QStringList{"aX", "Ydef"};
  QTest::newRow("empty clipboard keeps the selection") << "" << QStringList{"abcdef"};
}

void ResultsBoxTest::pasteReplacesTheSelection() {
  QFETCH(QString, clipboard);
  QFETCH(QStringList, lines);
  ShownBox shown("abcdef");
  QVERIFY(shown.Ready());
  Press(shown.box, {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}});
  QGuiApplication::clipboard()->setText(clipboard);
  Press(shown.box, {{Qt::Key_V, Qt::ControlModifier}});
  QCOMPARE(Lines(shown.box), lines);
}

void ResultsBoxTest::undoTakesBackTheUsersEditsOnly() {
  ShownBox shown("listing");
  QVERIFY(shown.Ready());
  Press(shown.box, TypedText("ab"));
  shown.box.AppendAtEnd(u"report", true);
  Press(shown.box, {{Qt::Key_Backspace}});
  QCOMPARE(Lines(shown.box), QStringList({"listingab", "repor"}));

  // Each edit goes back in turn, newest first; the appended line stays.
  Press(shown.box, {{Qt::Key_Z, Qt::ControlModifier}});
  QCOMPARE(Lines(shown.box), QStringList({"listingab", "report"}));
  Press(shown.box, {{Qt::Key_Z, Qt::ControlModifier}});
  QCOMPARE(Lines(shown.box), QStringList({"listinga", "report"}));
  Press(shown.box, {{Qt::Key_Z, Qt::ControlModifier}});
  QCOMPARE(Lines(shown.box), QStringList({"listing", "report"}));
  QVERIFY(!shown.box.IsUndoAvailable());
  Press(shown.box, {{Qt::Key_Z, Qt::ControlModifier}});
  QCOMPARE(Lines(shown.box), QStringList({"listing", "report"}));

  // Redo puts them back; a new edit forgets what was undone.
  Press(shown.box, {StandardKey(QKeySequence::Redo)});
  QCOMPARE(Lines(shown.box), QStringList({"listinga", "report"}));
  Press(shown.box, {Typed('x')});
  QVERIFY(!shown.box.IsRedoAvailable());

  // A fresh text, as every Solve starts with, leaves nothing to undo.
  shown.box.setPlainText(QStringLiteral("Current equations:"));
  QVERIFY(!shown.box.IsUndoAvailable());
  Press(shown.box, {{Qt::Key_Z, Qt::ControlModifier}});
  QCOMPARE(shown.box.toPlainText(), QStringLiteral("Current equations:"));
}

void ResultsBoxTest::longLinesWrapAtTheBoxsWidth() {
  QString words;
  for (int i = 0; i < 40; ++i) words += QStringLiteral("word%1 ").arg(i);
  ShownBox shown(words.trimmed() + QStringLiteral("\nnext"), {200, 300});
  QVERIFY(shown.Ready());
  QCOMPARE(shown.box.horizontalScrollBar()->maximum(), 0);

  // Down from the start of the long line stays in it, a row further on, and
  // no row is wider than the box.
  Press(shown.box, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down}});
  const TResultsBox::Position row2 = shown.box.Caret();
  QCOMPARE(row2.line, 0L);
  QVERIFY(row2.column > 0);
  const QFontMetrics metrics(shown.box.font());
  QVERIFY(metrics.horizontalAdvance(words.left(row2.column).trimmed()) <= shown.box.viewport()->width() - 2 * kMargin);
  // Wrapped at a word's end.
  QCOMPARE(words.at(row2.column - 1), QLatin1Char(' '));

  // Twice as wide, the row holds more of the line; wide enough, none wraps.
  shown.box.resize(400, 300);
  QApplication::processEvents();
  Press(shown.box, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down}});
  QCOMPARE(shown.box.Caret().line, 0L);
  QVERIFY(shown.box.Caret().column > row2.column);
  shown.box.resize(metrics.horizontalAdvance(words) + 60, 300);
  QApplication::processEvents();
  Press(shown.box, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down}});
  QCOMPARE(shown.box.Caret().line, 1L);
}

void ResultsBoxTest::theEndComesIntoViewAsLinesArrive() {
  ShownBox shown("Current equations:", {300, 120});
  QVERIFY(shown.Ready());
  QScrollBar* bar = shown.box.verticalScrollBar();
  QCOMPARE(bar->maximum(), 0);
  QString trace;
  for (int i = 1; i <= 100; ++i) trace += QStringLiteral("Iteration %1\n").arg(i);
  shown.box.AppendAtEnd(trace + QStringLiteral("SOLUTION"), true);
  QVERIFY(bar->maximum() > 90);
  QCOMPARE(bar->value(), bar->maximum());
  QCOMPARE(shown.box.Caret(), (TResultsBox::Position{101, 8}));

  // Ctrl+Home scrolls back to the top; a line clicked there is line 0.
  Press(shown.box, {{Qt::Key_Home, Qt::ControlModifier}});
  QCOMPARE(bar->value(), 0);
  QTest::mouseClick(shown.box.viewport(), Qt::LeftButton, {}, shown.At(0, 3));
  QCOMPARE(shown.box.Caret(), (TResultsBox::Position{0, 3}));
  // The bar scrolls by line: one step down, and a click lands one line on.
  bar->setValue(1);
  QTest::mouseClick(shown.box.viewport(), Qt::LeftButton, {}, shown.At(1, 3, 1));
  QCOMPARE(shown.box.Caret(), (TResultsBox::Position{1, 3}));
}

void ResultsBoxTest::aReadOnlyBoxTakesNoEdits() {
  ShownBox shown("abc");
  QVERIFY(shown.Ready());
  shown.box.setReadOnly(true);
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  Press(shown.box, {Typed('x'), {Qt::Key_Backspace}, {Qt::Key_Return, Qt::NoModifier, "\r"},
                    {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier},
                    {Qt::Key_X, Qt::ControlModifier}});
  QCOMPARE(shown.box.toPlainText(), QStringLiteral("abc"));
  // It can still be selected and copied.
  Press(shown.box, {{Qt::Key_C, Qt::ControlModifier}});
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
}

void ResultsBoxTest::contextMenuOffersWhatCanBeDone_data() {
  QTest::addColumn<Keys>("keys");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QStringList>("enabled");
  QTest::newRow("nothing done, empty clipboard") << Keys{} << "" << QStringList{"Select All"};
  QTest::newRow("something to paste") << Keys{} << "x" << QStringList{"&Paste", "Select All"};
  QTest::newRow("an edit to undo") << TypedText("a") << "" << QStringList{"&Undo", "Select All"};
  QTest::newRow("an edit undone") << Keys{Typed('a'), {Qt::Key_Z, Qt::ControlModifier}} << ""
                                  << QStringList{"&Redo", "Select All"};
  QTest::newRow("a selection") << Keys{{Qt::Key_Left, Qt::ShiftModifier}} << ""
                               << QStringList{"Cu&t", "&Copy", "Delete", "Select All"};
}

void ResultsBoxTest::contextMenuOffersWhatCanBeDone() {
  QFETCH(Keys, keys);
  QFETCH(QString, clipboard);
  QFETCH(QStringList, enabled);
  ShownBox shown("SOLUTION");
  QVERIFY(shown.Ready());
  Press(shown.box, keys);
  QGuiApplication::clipboard()->setText(clipboard);
  const std::unique_ptr<QMenu> menu = shown.box.CreateContextMenu();
  QStringList on;
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->isEnabled()) on << action->text();
  QCOMPARE(on, enabled);

  // Its actions act on the box: Select All, then Delete, empties it.
  if (enabled.contains("Delete")) {
    for (const char* name : {"Select All", "Delete"}) {
      QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
      QVERIFY(action != nullptr);
      action->trigger();
    }
    QCOMPARE(shown.box.toPlainText(), QString());
  }
}

// Every way of reading the text by offsets gives what toPlainText holds,
// also after edits in the middle, which move the offsets of the lines after.
void CheckReadsAsTheText(QAccessibleTextInterface* text, const TResultsBox& box) {
  const QString whole = box.toPlainText();
  QCOMPARE(text->characterCount(), whole.size());
  QCOMPARE(text->text(0, static_cast<int>(whole.size())), whole);
  for (int from = 0; from <= whole.size(); ++from) {
    QCOMPARE(box.OffsetOf(box.PositionOf(from)), from);
    QCOMPARE(text->text(from, std::min<int>(from + 7, static_cast<int>(whole.size()))), whole.mid(from, 7));
  }
}

void ResultsBoxTest::aScreenReaderReadsAndSelectsTheText() {
  ShownBox shown("Newton-Raphson\nX = 1\n\nsolved in 5 iterations");
  QVERIFY(shown.Ready());
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&shown.box);
  QVERIFY(box != nullptr);
  QCOMPARE(box->role(), QAccessible::EditableText);
  QVERIFY(box->state().multiLine);
  QCOMPARE(box->text(QAccessible::Value), shown.box.toPlainText());
  QAccessibleTextInterface* text = box->textInterface();
  QVERIFY(text != nullptr);
  CheckReadsAsTheText(text, shown.box);
  // Offsets past either end are brought into the text.
  QCOMPARE(text->text(-5, 3), QString("New"));
  text->setCursorPosition(-3);
  QCOMPARE(text->cursorPosition(), 0);
  text->setCursorPosition(1000);
  QCOMPARE(text->cursorPosition(), 44);
  QCOMPARE(text->text(42, 80), QString("ns"));

  // A selection across lines, set and read back, is the box's own.
  text->setSelection(0, 9, 19);
  QCOMPARE(shown.box.SelectedText(), shown.box.toPlainText().mid(9, 10));
  int start = -1, end = -1;
  QCOMPARE(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  QCOMPARE(start, 9);
  QCOMPARE(end, 19);
  text->setCursorPosition(16);
  QCOMPARE(text->selectionCount(), 0);
  QCOMPARE(text->cursorPosition(), 16);
  QCOMPARE(shown.box.Caret().line, 1L);
  QCOMPARE(shown.box.Caret().column, 1L);

  // The first character is where the box draws it, and found there again.
  const QRect first = text->characterRect(0);
  QVERIFY(!first.isEmpty());
  QCOMPARE(text->offsetAtPoint(first.topLeft() + QPoint(1, first.height() / 2)), 0);

  // Typed in the middle: the lines after move on, and are read where they are now.
  Press(shown.box, TypedText("Y"));
  CheckReadsAsTheText(text, shown.box);
  Press(shown.box, Keys{{Qt::Key_Return, Qt::NoModifier, "\r"}});
  CheckReadsAsTheText(text, shown.box);
}

namespace {
std::vector<QString> heard;
void Hear(QAccessibleEvent* event) {
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      heard.push_back(QString("insert %1 %2").arg(e->changePosition()).arg(e->textInserted()));
      break;
    }
    case QAccessible::TextUpdated: {
      const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      heard.push_back(QString("update %1 %2 -> %3").arg(e->changePosition()).arg(e->textRemoved(), e->textInserted()));
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      heard.push_back(QString("remove %1 %2").arg(e->changePosition()).arg(e->textRemoved()));
      break;
    }
    case QAccessible::TextCaretMoved:
      heard.push_back(QString("caret %1").arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
      break;
    default: break;
  }
}
}  // namespace

void ResultsBoxTest::aScreenReaderHearsOfChanges() {
  ShownBox shown("ab\ncd");
  QVERIFY(shown.Ready());
  heard.clear();
  results_box_accessible::SetListener(Hear);
  shown.box.AppendAtEnd(u"ef", true);
  shown.box.AppendAtEnd(u"g", false);
  Press(shown.box, Keys{{Qt::Key_Home}});
  Press(shown.box, TypedText("x"));
  Press(shown.box, Keys{{Qt::Key_Backspace}});
  shown.box.setPlainText("new");
  results_box_accessible::SetListener(nullptr);
  const std::vector<QString> expected = {"insert 5 \nef", "caret 8", "insert 8 g", "caret 9",
                                         "caret 6",       "insert 6 x", "caret 7",   "remove 6 x",
                                         "caret 6",       "update 0 ab\ncd\nefg -> new", "caret 0"};
  QCOMPARE(heard, expected);
}

QTEST_MAIN(ResultsBoxTest)
#include "results_box_test.moc"
