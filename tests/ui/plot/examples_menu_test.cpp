// The Examples menu of the plot window, used as a user uses it: a click on
// the button, a click on an entry. What it loads must be what Load... loads
// from the same file, messages and all, and a broken file must leave the
// case as it was.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "model/CaseFile.h"
#include "rtl/IniFile.h"
#include "ui/CaseFiles.h"
#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"
#include "ui/plot/ExamplesMenu.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

plot::TExamplesButton* ExamplesButton(const TPlotWindow* plot) {
  return PlotUi(plot).Find<plot::TExamplesButton>("ExamplesBtn");
}

// Starts the run, opens its plot window with Plot... and gives the window's
// Examples button `folder`; null when a window does not open.
plot::TExamplesButton* StartWithExamples(Program& p, const ExamplesFolder& folder) {
  if (!p.Start()) return nullptr;
  TPlotWindow* plot = OpenPlot(p);
  if (plot == nullptr) return nullptr;
  plot::TExamplesButton* button = ExamplesButton(plot);
  button->SetFolder(folder);
  return button;
}

struct MenuEntry {
  QString text;
  QString toolTip;
  bool enabled;
};

// Clicks the Examples button and, while its menu is open, reads the entries,
// runs `meanwhile` and clicks the one whose text is `choice`; a menu still
// open then is closed with Esc. Returns the entries seen, none when no
// menu opened.
std::vector<MenuEntry> UseMenu(plot::TExamplesButton* button, const QString& choice,
                               const std::function<void()>& meanwhile = {}) {
  std::vector<MenuEntry> entries;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, &entries, choice, meanwhile, button] {
    QMenu* menu = button->menu();
    if (menu == nullptr || !menu->isVisible()) return;
    timer->stop();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      entries.push_back({action->text(), action->toolTip(), action->isEnabled()});
      if (action->text() == choice && chosen == nullptr) chosen = action;
    }
    if (meanwhile) meanwhile();
    if (chosen != nullptr) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    // A click on a disabled entry leaves the menu open.
    if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
  });
  timer->start();
  QTest::mouseClick(button, Qt::LeftButton);
  // A disabled button opens nothing: the timer has nothing to wait for.
  QTest::qWait(20);
  delete timer;
  return entries;
}

QStringList Texts(const std::vector<MenuEntry>& entries) {
  QStringList texts;
  for (const MenuEntry& entry : entries) texts << entry.text;
  return texts;
}

QString DescriptionOf(const QString& path) {
  rtl::IniFile ini;
  if (ini.Load(path.toStdString()) != rtl::IniFile::LoadResult::Loaded) return {};
  return QString::fromStdString(ReadCase(ini).description);
}

// The title the menu gives the example at `path`.
QString TitleOf(const QString& path) { return ExampleTitle(DescriptionOf(path), QFileInfo(path).fileName()); }

bool CopyExamples(const QString& to, const QStringList& names) {
  const QDir from(QStringLiteral(ROOTWISE_EXAMPLES_DIR));
  for (const QString& name : names)
    if (!QFile::copy(from.filePath(name), QDir(to).filePath(name))) return false;
  return true;
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The plot window's caption of the case: its name, description and
// equations, without the statistics of whatever map pass is in after them.
QStringList CaseCaption(const TPlotWindow* plot) {
  QStringList caption = plot->Caption();
  caption.resize(caption.size() - plot::StatisticsTexts(plot->Scene()).size());
  return caption;
}

// What a run shows after loading `path`, from the menu or from Load....
struct Outcome {
  Snapshot shown;
  std::vector<QString> messages;
  QStringList caption;  // the plot window's
};

// In a fresh run: the case loaded from `path` by the Examples menu (or by
// Load..., with `throughLoad`). `before` takes what the run showed first;
// `prepare` runs while the menu is open, before the entry is clicked (before
// Load... with `throughLoad`).
std::optional<Outcome> LoadIn(const QString& folder, const QString& path, bool throughLoad,
                              Snapshot* before = nullptr, const std::function<void()>& prepare = {}) {
  Program p;
  if (!p.Start()) return std::nullopt;
  TPlotWindow* plot = OpenPlot(p);
  if (plot == nullptr) return std::nullopt;
  if (before != nullptr) *before = Take(p);
  if (throughLoad) {
    if (prepare) prepare();
    LoadThroughDialog(p, path);
  } else {
    plot::TExamplesButton* button = ExamplesButton(plot);
    button->SetFolder({folder, {}});
    const QString title = TitleOf(path);
    if (!Texts(UseMenu(button, title, prepare)).contains(title)) return std::nullopt;
  }
  return Outcome{Take(p), p.services.messages, CaseCaption(plot)};
}

}  // namespace

class ExamplesMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void theProgramFindsItsExamples();
  void listsTheFolderAsItIsNow();
  void loadsAsLoadDoes_data();
  void loadsAsLoadDoes();
  void saveAfterwardsWritesACopy();
  void brokenExamples_data();
  void brokenExamples();
  void disabledWithoutAFolder();
};

// The test runs from the build tree, where no examples are installed.
void ExamplesMenuTest::theProgramFindsItsExamples() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot != nullptr);
  const plot::TExamplesButton* button = ExamplesButton(plot);
#if ROOTWISE_BUILD_TREE_EXAMPLES
  QCOMPARE(button->Folder().path, QDir::cleanPath(QStringLiteral(ROOTWISE_EXAMPLES_DIR)));
  QVERIFY(button->isEnabled());
  QCOMPARE(button->toolTip(), QStringLiteral("Open an example case in the main window, as Load... does"));
#else
  QVERIFY(!button->isEnabled());
  QVERIFY(button->toolTip().startsWith(QStringLiteral("No examples: the folder ")));
#endif
  QCOMPARE(button->text(), QStringLiteral("Examples"));
}

void ExamplesMenuTest::listsTheFolderAsItIsNow() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(CopyExamples(folder.path(), {"05-tangent-conics.ini", "01-circle-and-parabola.ini", "02-line-and-ellipse.ini"}));
  Program p;
  plot::TExamplesButton* button = StartWithExamples(p, {folder.path(), {}});
  QVERIFY(button != nullptr);
  QVERIFY(button->isEnabled());

  const std::vector<MenuEntry> entries = UseMenu(button, QString());
  QCOMPARE(Texts(entries), (QStringList{"Circle and parabola", "Line and ellipse", "Tangent conics"}));
  // Each entry tells what the example shows.
  const QString description = DescriptionOf(QDir(folder.path()).filePath("02-line-and-ellipse.ini"));
  QVERIFY(!description.isEmpty());
  QCOMPARE(entries[1].toolTip, "<p>" + description.toHtmlEscaped() + "</p>");

  // Files added and removed while the program runs, and a title with "&".
  QVERIFY(CopyExamples(folder.path(), {"03-no-linear-terms.ini"}));
  QVERIFY(QFile::remove(QDir(folder.path()).filePath("05-tangent-conics.ini")));
  QVERIFY(WriteFile(QDir(folder.path()).filePath("12-mine.ini"),
                    FileText(CaseLines({"1", "10", "1E-4", "Mine & yours. Both"}, {{"1", "0", "-4"}}))));
  QCOMPARE(Texts(UseMenu(button, QString())),
           (QStringList{"Circle and parabola", "Line and ellipse", "No linear terms", "Mine && yours"}));
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
  QCOMPARE(p.services.messages, std::vector<QString>{});

  // An empty folder says so.
  QTemporaryDir empty;
  button->SetFolder({empty.path(), {}});
  const std::vector<MenuEntry> none = UseMenu(button, QStringLiteral("No example cases in ") + empty.path());
  QCOMPARE(none.size(), 1u);
  QVERIFY(!none[0].enabled);
  QCOMPARE(p.services.messages, std::vector<QString>{});
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
}

void ExamplesMenuTest::loadsAsLoadDoes_data() {
  QTest::addColumn<QString>("name");
  const QStringList files =
      QDir(QStringLiteral(ROOTWISE_EXAMPLES_DIR)).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
  QVERIFY(files.size() >= 9);
  for (const QString& name : files) QTest::newRow(qPrintable(name)) << name;
}

void ExamplesMenuTest::loadsAsLoadDoes() {
  QFETCH(QString, name);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(CopyExamples(folder.path(), {name}));
  const QString path = QDir(folder.path()).filePath(name);

  const std::optional<Outcome> menu = LoadIn(folder.path(), path, false);
  QVERIFY(menu);
  const std::optional<Outcome> load = LoadIn(folder.path(), path, true);
  QVERIFY(load);
  QCOMPARE(menu->shown, load->shown);
  QCOMPARE(menu->messages, load->messages);
  QCOMPARE(menu->caption, load->caption);

  // And that is the example: its name, its description, its count and its
  // listing, the case marked as loaded from its file.
  QCOMPARE(menu->messages, std::vector<QString>{});
  QCOMPARE(menu->shown.current, "Current case: " + name);
  QCOMPARE(menu->shown.description, DescriptionOf(path));
  rtl::IniFile ini;
  QCOMPARE(ini.Load(path.toStdString()), rtl::IniFile::LoadResult::Loaded);
  const CaseTexts texts = ReadCase(ini);
  QCOMPARE(menu->shown.nbrVar, QString::number(texts.nbrVars));
  QCOMPARE(menu->shown.maxIter, QString::fromStdString(texts.maxIter));
  QCOMPARE(menu->shown.cells.mid(0, kCoeffColumns).first(), QString::fromStdString(texts.cells[0][0]));
  QCOMPARE(menu->shown.memo.first(), QStringLiteral("Current equations:"));
  QCOMPARE(menu->shown.openName, path);
  QCOMPARE(menu->shown.saveName, path);
  QVERIFY(menu->caption.first().startsWith("Current case: " + name));
  // A case of three or four variables is shown in a slice, which the
  // caption names last.
  const bool slice = texts.nbrVars >= 3;
  QCOMPARE(menu->caption.size(), 1 + texts.nbrVars + (slice ? 1 : 0));
  QCOMPARE(menu->caption.last().startsWith("Slice: "), slice);
}

void ExamplesMenuTest::saveAfterwardsWritesACopy() {
  QTemporaryDir folder, mine;
  QVERIFY(folder.isValid() && mine.isValid());
  const QString name = QStringLiteral("02-line-and-ellipse.ini");
  QVERIFY(CopyExamples(folder.path(), {name}));
  const QString example = QDir(folder.path()).filePath(name);
  const QByteArray shipped = Bytes(example);

  Program p;
  plot::TExamplesButton* button = StartWithExamples(p, {folder.path(), {}});
  QVERIFY(button != nullptr);
  UseMenu(button, QStringLiteral("Line and ellipse"));
  QCOMPARE(p.ui.CurrentLbl->text(), "Current case: " + name);
  TypeInto(p.ui.MaxiterEdt, "77");

  const QString copy = QDir(mine.path()).filePath("my-line.ini");
  p.services.saveAnswers.push_back(copy);
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
  // The dialog proposed the example, as it does after Load...; the user chose
  // another file.
  QCOMPARE(p.services.fileCalls.size(), 1u);
  QVERIFY(p.services.fileCalls[0].save);
  QCOMPARE(p.services.fileCalls[0].settings.FileName, example);
  QCOMPARE(p.services.inputCalls.at(0).proposed, DescriptionOf(example));
  QCOMPARE(p.services.messages, std::vector<QString>{});

  QCOMPARE(Bytes(example), shipped);
  rtl::IniFile ini;
  QCOMPARE(ini.Load(copy.toStdString()), rtl::IniFile::LoadResult::Loaded);
  const CaseTexts saved = ReadCase(ini);
  QCOMPARE(saved.maxIter, std::string("77"));
  QCOMPARE(QString::fromStdString(saved.description), DescriptionOf(example));
  QCOMPARE(saved.cells[0][3], std::string("2"));
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: my-line.ini"));
  QCOMPARE(p.form.OpenDialog1.FileName, copy);
}

void ExamplesMenuTest::brokenExamples_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("breaking");  // what happens to the file once the menu has listed it
  QTest::addColumn<QString>("message");   // %1: the file
  QTest::addColumn<bool>("caseKept");
  QTest::newRow("gone") << "02-line-and-ellipse.ini" << "remove" << "Unable to read %1" << true;
  QTest::newRow("a folder now") << "02-line-and-ellipse.ini" << "folder" << "Unable to read %1" << true;
  QTest::newRow("far too large") << "02-line-and-ellipse.ini" << "grow" << "Unable to read %1" << true;
  QTest::newRow("a cell no number") << "05-tangent-conics.ini" << "cell"
                                    << "Some coefficients in %1 are not valid numbers" << false;
}

void ExamplesMenuTest::brokenExamples() {
  QFETCH(QString, name);
  QFETCH(QString, breaking);
  QFETCH(QString, message);
  QFETCH(bool, caseKept);

  std::optional<Outcome> outcomes[2];
  Snapshot before[2];
  for (const bool throughLoad : {false, true}) {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(CopyExamples(folder.path(), {"01-circle-and-parabola.ini", name}));
    const QString path = QDir(folder.path()).filePath(name);
    const auto breakIt = [&] {
      if (breaking == "remove") {
        QVERIFY(QFile::remove(path));
      } else if (breaking == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
      } else if (breaking == "grow") {
        QFile file(path);
        QVERIFY(file.resize(qint64{70} << 20));
      } else {
        QByteArray text = Bytes(path);
        QVERIFY(text.contains("Constant=-2"));
        QVERIFY(WriteFile(path, text.replace("Constant=-2", "Constant=-2x")));
      }
    };
    outcomes[throughLoad] = LoadIn(folder.path(), path, throughLoad, &before[throughLoad], breakIt);
    QVERIFY(outcomes[throughLoad]);
    QCOMPARE(outcomes[throughLoad]->messages, std::vector<QString>{message.arg(path)});
    // Each run names its own scratch folder: the rest must be the same.
    outcomes[throughLoad]->shown.openName.replace(folder.path(), "FOLDER");
    outcomes[throughLoad]->shown.saveName.replace(folder.path(), "FOLDER");
    QCOMPARE(outcomes[throughLoad]->shown == before[throughLoad], caseKept);
  }
  QCOMPARE(outcomes[0]->shown, outcomes[1]->shown);
  QCOMPARE(outcomes[0]->caption, outcomes[1]->caption);
  if (!caseKept) QCOMPARE(outcomes[0]->shown.current, "Current case: " + name);
}

void ExamplesMenuTest::disabledWithoutAFolder() {
  QTemporaryDir root;
  QVERIFY(root.isValid());
  QVERIFY(QDir(root.path()).mkpath("bin"));
  ExamplesLayout layout;
  layout.installedRelative = QStringLiteral("../share/rootwise/examples");
  const ExamplesFolder none = FindExamplesFolder(QDir(root.path()).filePath("bin"), layout);

  Program p;
  plot::TExamplesButton* button = StartWithExamples(p, none);
  QVERIFY(button != nullptr);
  QVERIFY(!button->isEnabled());
  QCOMPARE(button->toolTip(), QStringLiteral("No examples: the folder %1/share/rootwise/examples is missing")
                                  .arg(QDir::cleanPath(root.path())));
  QCOMPARE(UseMenu(button, QStringLiteral("Circle and parabola")).size(), 0u);
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current Case: Default"));

  // A folder that turns up later is used once the button is given it.
  button->SetFolder({QStringLiteral(ROOTWISE_EXAMPLES_DIR), {}});
  QVERIFY(button->isEnabled());
  QVERIFY(UseMenu(button, QString()).size() >= 9u);
}

QTEST_MAIN(ExamplesMenuTest)
#include "examples_menu_test.moc"
