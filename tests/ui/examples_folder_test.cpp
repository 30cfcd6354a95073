// The examples folder as the program finds it from its own folder (the
// installed layout, the build tree, none), and the menu's list of the cases
// in it: the order of their numbers and their titles.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "model/CaseFile.h"
#include "rtl/IniFile.h"
#include "ui/CaseFiles.h"
#include "ui/ExamplesFolder.h"

Q_DECLARE_METATYPE(ExamplesLayout)

namespace {

bool MakeFolder(const QString& path) { return QDir().mkpath(path); }

QByteArray CaseWith(const QString& description) {
  return FileText(CaseLines({"1", "10", "1E-4", description}, {{"1", "0", "-1"}}));
}

QStringList Titles(const ExampleList& list) {
  QStringList titles;
  for (const ExampleCase& example : list.cases) titles << example.title;
  return titles;
}

QStringList FileNames(const ExampleList& list) {
  QStringList names;
  for (const ExampleCase& example : list.cases) names << QFileInfo(example.path).fileName();
  return names;
}

}  // namespace

class ExamplesFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void findsTheFolder_data();
  void findsTheFolder();
  void listsByNumberWithTitles();
  void aHugeFolderIsListedInPart();
  void titles_data();
  void titles();
  void theShippedExamplesReadAsTheirTitles();
};

// Paths below are relative to a scratch root: "bin" is an installed
// program's folder, "build" a build tree, "src/examples" its source tree's
// examples.
void ExamplesFolderTest::findsTheFolder_data() {
  QTest::addColumn<QStringList>("folders");   // made under the root; "file:" a file
  QTest::addColumn<QString>("programDir");
  QTest::addColumn<bool>("buildFallback");    // compiled with the build tree's fallback
  QTest::addColumn<QString>("found");         // empty: none, disabled
  QTest::addColumn<QString>("missing");       // the folder the reason names

  const QString installed = QStringLiteral("share/rootwise/examples");
  QTest::newRow("installed") << QStringList{"bin", installed} << "bin" << false << installed << "";
  QTest::newRow("installed, with the fallback compiled in")
      << QStringList{"bin", installed, "build", "src/examples"} << "bin" << true << installed << "";
  QTest::newRow("installed, a trailing slash")
      << QStringList{"bin", installed} << "bin/" << false << installed << "";
  QTest::newRow("build tree") << QStringList{"build/src/app", "src/examples"} << "build/src/app" << true
                              << "src/examples" << "";
  QTest::newRow("build tree, its top folder") << QStringList{"build", "src/examples"} << "build" << true
                                              << "src/examples" << "";
  QTest::newRow("build tree installed into") << QStringList{"build/src/app", "build/src/share/rootwise/examples",
                                                            "src/examples"}
                                             << "build/src/app" << true << "build/src/share/rootwise/examples" << "";
  QTest::newRow("missing") << QStringList{"bin"} << "bin" << false << "" << installed;
  QTest::newRow("missing, a file in its place") << QStringList{"bin", "file:" + installed} << "bin" << false << ""
                                                << installed;
  QTest::newRow("missing, outside the build tree")
      << QStringList{"bin", "build", "src/examples"} << "bin" << true << "" << installed;
  QTest::newRow("missing, a folder named like the build tree")
      << QStringList{"build-other/app", "build", "src/examples"} << "build-other/app" << true << ""
      << "build-other/share/rootwise/examples";
  QTest::newRow("missing, build tree without the fallback")
      << QStringList{"build/src/app", "src/examples"} << "build/src/app" << false << ""
      << "build/src/share/rootwise/examples";
  QTest::newRow("missing, build tree without source examples")
      << QStringList{"build/src/app"} << "build/src/app" << true << "" << "build/src/share/rootwise/examples";
}

void ExamplesFolderTest::findsTheFolder() {
  QFETCH(QStringList, folders);
  QFETCH(QString, programDir);
  QFETCH(bool, buildFallback);
  QFETCH(QString, found);
  QFETCH(QString, missing);
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir root(scratch.path());
  for (const QString& folder : folders) {
    if (folder.startsWith("file:")) {
      QVERIFY(MakeFolder(QFileInfo(root.filePath(folder.mid(5))).path()));
      QVERIFY(WriteFile(root.filePath(folder.mid(5)), "not a folder"));
    } else {
      QVERIFY(MakeFolder(root.filePath(folder)));
    }
  }

  ExamplesLayout layout;
  layout.installedRelative = QStringLiteral("../share/rootwise/examples");
  if (buildFallback) {
    layout.buildDir = root.filePath("build");
    layout.sourceExamples = root.filePath("src/examples");
  }
  const ExamplesFolder folder = FindExamplesFolder(root.filePath(programDir), layout);
  if (found.isEmpty()) {
    QVERIFY(!folder.Found());
    QCOMPARE(folder.reason,
             QStringLiteral("No examples: the folder %1 is missing").arg(QDir::cleanPath(root.filePath(missing))));
  } else {
    QVERIFY(folder.Found());
    QCOMPARE(QFileInfo(folder.path).canonicalFilePath(), QFileInfo(root.filePath(found)).canonicalFilePath());
    QCOMPARE(folder.reason, QString());
  }
}

void ExamplesFolderTest::listsByNumberWithTitles() {
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir dir(scratch.path());
  const QString folder = scratch.path();
  QVERIFY(WriteFile(dir.filePath("10-ten.ini"), CaseWith("Ten. After nine")));
  QVERIFY(WriteFile(dir.filePath("2-two.ini"), CaseWith("Roots at 1.5 and 2.5. Then more")));
  QVERIFY(WriteFile(dir.filePath("01-one.ini"), CaseWith("One & only. The first")));
  QVERIFY(WriteFile(dir.filePath("04-shouting.INI"), CaseWith("Shouting")));
  QVERIFY(WriteFile(dir.filePath("notes.ini"), CaseWith("")));
  QVERIFY(WriteFile(dir.filePath("an-extra.ini"), CaseWith("Extra")));
  // Not cases of the menu: other files, hidden ones, folders.
  QVERIFY(WriteFile(dir.filePath("README.md"), "# Example cases\n"));
  QVERIFY(WriteFile(dir.filePath(".05-hidden.ini"), CaseWith("Hidden")));
  QVERIFY(WriteFile(dir.filePath("06-saved.ini.bak"), CaseWith("Backup")));
  QVERIFY(MakeFolder(dir.filePath("07-folder.ini")));
  // A file far larger than any case is not read for its title; one that
  // cannot be read at all keeps its place too.
  QFile huge(dir.filePath("03-far-too-large.ini"));
  QVERIFY(huge.open(QIODevice::WriteOnly));
  QVERIFY(huge.write(CaseWith("Large. Read whole")) > 0);
  QVERIFY(huge.resize(qint64{70} << 20));
  huge.close();
  QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("08-dangling_link.ini")));
  QVERIFY(QFile::link(dir.filePath("10-ten.ini"), dir.filePath("09-linked.ini")));

  const ExampleList list = ListExamples(folder);
  QCOMPARE(FileNames(list), (QStringList{"01-one.ini", "2-two.ini", "03-far-too-large.ini", "04-shouting.INI",
                                          "09-linked.ini", "10-ten.ini", "an-extra.ini", "notes.ini"}));
  QCOMPARE(Titles(list), (QStringList{"One & only", "Roots at 1.5 and 2.5", "Far too large", "Shouting", "Ten",
                                       "Ten", "Extra", "Notes"}));
  QCOMPARE(list.cases[0].description, QStringLiteral("One & only. The first"));
  QCOMPARE(list.cases[2].description, QString());
  QCOMPARE(list.cases[0].path, dir.absoluteFilePath("01-one.ini"));
  QCOMPARE(list.leftOut, 0);

  QCOMPARE(ListExamples(dir.filePath("no-such-folder")).cases.size(), 0u);
}

void ExamplesFolderTest::aHugeFolderIsListedInPart() {
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir dir(scratch.path());
  const int files = kMaxListedExamples + 20;
  for (int k = files; k >= 1; --k)
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("%1-case.ini").arg(k)), CaseWith(QStringLiteral("Case %1").arg(k))));
  const ExampleList list = ListExamples(scratch.path());
  QCOMPARE(static_cast<int>(list.cases.size()), kMaxListedExamples);
  QCOMPARE(list.leftOut, files - kMaxListedExamples);
  // The first by their numbers, not by the order of the folder.
  for (int k = 0; k < kMaxListedExamples; ++k) QCOMPARE(list.cases[k].title, QStringLiteral("Case %1").arg(k + 1));
}

void ExamplesFolderTest::titles_data() {
  QTest::addColumn<QString>("description");
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("title");
  const QString name = QStringLiteral("05-tangent-conics.ini");
  QTest::newRow("first sentence") << "Circle and parabola. The start-up case." << name << "Circle and parabola";
  QTest::newRow("a number's point") << "Roots at 1.5175 and -2.3. Next" << name << "Roots at 1.5175 and -2.3";
  QTest::newRow("a stop at the end") << "Tangent conics." << name << "Tangent conics";
  QTest::newRow("no stop") << "Tangent conics" << name << "Tangent conics";
  QTest::newRow("blanks") << "  Two   ellipses,\tfour roots .  More" << name << "Two ellipses, four roots";
  QTest::newRow("a stop before a tab") << "A line.\tThen" << name << "A line";
  QTest::newRow("sixty characters") << QString(60, QLatin1Char('w')) + ". More" << name << QString(60, QLatin1Char('w'));
  QTest::newRow("too long: the file's name") << QString(61, QLatin1Char('w')) + ". More" << name << "Tangent conics";
  QTest::newRow("no description") << "" << name << "Tangent conics";
  QTest::newRow("a stop first") << ". Then" << name << "Tangent conics";
  QTest::newRow("underscores, no number") << "" << "my_own-case.ini" << "My own case";
  QTest::newRow("capital extension") << "" << "07-SINGULAR.INI" << "SINGULAR";
  QTest::newRow("a number and nothing else") << "" << "12-.ini" << "12-.ini";
  QTest::newRow("digits without a hyphen") << "" << "2024.ini" << "2024";
  QTest::newRow("not UTF-8") << "" << QString(QChar(0xDCE9)) + "t\u00e9.ini" << QString(QChar(0xDCE9)) + "t\u00e9";
}

void ExamplesFolderTest::titles() {
  QFETCH(QString, description);
  QFETCH(QString, fileName);
  QFETCH(QString, title);
  QCOMPARE(ExampleTitle(description, fileName), title);
}

// The menu shows every example of the source tree, in the order of their
// numbers, each under the first sentence of its description, after which
// the file is named (lower case, words joined by hyphens).
void ExamplesFolderTest::theShippedExamplesReadAsTheirTitles() {
  const QDir folder(QStringLiteral(ROOTWISE_EXAMPLES_DIR));
  const QStringList files = folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
  QVERIFY(files.size() >= 9);
  const ExampleList list = ListExamples(folder.path());
  QCOMPARE(FileNames(list), files);
  int previous = 0;
  for (const ExampleCase& example : list.cases) {
    const QString name = QFileInfo(example.path).fileName();
    const QRegularExpressionMatch match = QRegularExpression("^(\\d\\d)-([a-z0-9-]+)\\.ini$").match(name);
    QVERIFY2(match.hasMatch(), qPrintable(name));
    QVERIFY2(match.captured(1).toInt() > previous, qPrintable(name + ": its number repeats one before it"));
    previous = match.captured(1).toInt();
    rtl::IniFile ini;
    QCOMPARE(ini.Load(example.path.toStdString()), rtl::IniFile::LoadResult::Loaded);
    const QString description = QString::fromStdString(ReadCase(ini).description);
    QCOMPARE(example.description, description);
    QVERIFY2(description.startsWith(example.title + QLatin1Char('.')),
             qPrintable(name + ": the title is not the description's first sentence: " + example.title));
    QCOMPARE(example.title.toLower().replace(QRegularExpression("[^a-z0-9]+"), "-"), match.captured(2));
  }
}

QTEST_GUILESS_MAIN(ExamplesFolderTest)
#include "examples_folder_test.moc"
