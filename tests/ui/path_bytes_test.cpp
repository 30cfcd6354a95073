// File names by their bytes: a name that is no UTF-8 survives its way through
// a QString, and one that is UTF-8 reads as the text it is.

#include <QTest>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ui/PathBytes.h"

namespace {

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

class PathBytesTest : public QObject {
  Q_OBJECT

 private slots:
  void bytesComeBackWhole_data();
  void bytesComeBackWhole();
  void aRelativePathIsTakenFromTheCurrentFolder_data();
  void aRelativePathIsTakenFromTheCurrentFolder();
};

void PathBytesTest::bytesComeBackWhole_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("utf8");
  QTest::newRow("plain") << QByteArray("/tmp/case.ini") << true;
  QTest::newRow("two-byte characters") << QByteArray("/tmp/caf\xc3\xa9.ini") << true;
  QTest::newRow("three-byte characters") << QByteArray("/tmp/\xe6\x97\xa5\xe6\x9c\xac.ini") << true;
  QTest::newRow("a character beyond the BMP") << QByteArray("/tmp/\xf0\x9f\x98\x80.ini") << true;
  QTest::newRow("Latin-1") << QByteArray("/tmp/caf\xe9.ini") << false;
  QTest::newRow("bytes no UTF-8 has") << QByteArray("\xff\xfe\xc0\xc1\xf5.ini") << false;
  QTest::newRow("a lone continuation byte") << QByteArray("a\x80z") << false;
  QTest::newRow("a sequence cut short") << QByteArray("half\xe2\x82.ini") << false;
  QTest::newRow("a sequence cut short at the end") << QByteArray("end\xf0\x9f\x98") << false;
  QTest::newRow("an overlong form") << QByteArray("\xe0\x80\xaf.ini") << false;
  QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb3\xa9.ini") << false;
  QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80.ini") << false;
  QTest::newRow("the escapes' own UTF-8 beside a real escape") << QByteArray("\xe9-\xed\xb2\x80") << false;
}

void PathBytesTest::bytesComeBackWhole() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, utf8);
  const QString path = PathFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  QCOMPARE(Bytes(PathBytes(path)), bytes);
  QCOMPARE(ShownPath(path), QString::fromUtf8(bytes));
  // A UTF-8 name is its text; any other differs from every text that is UTF-8.
  QCOMPARE(path == QString::fromUtf8(bytes), utf8);
}

void PathBytesTest::aRelativePathIsTakenFromTheCurrentFolder_data() {
  QTest::addColumn<QString>("given");
  QTest::addColumn<QString>("inFolder");  // the full path below the current folder, or empty
  QTest::addColumn<QString>("full");      // a full path, when it is not below the current folder
  QTest::newRow("a name") << "case.ini" << "/case.ini" << "";
  QTest::newRow("through a folder and back") << "sub/../case.ini" << "/case.ini" << "";
  QTest::newRow("the current folder") << "./x/./y.ini" << "/x/y.ini" << "";
  QTest::newRow("a full path") << "/tmp//a/../b.ini" << "" << "/tmp/b.ini";
  QTest::newRow("nothing") << "" << "" << "";
}

void PathBytesTest::aRelativePathIsTakenFromTheCurrentFolder() {
  QFETCH(QString, given);
  QFETCH(QString, inFolder);
  QFETCH(QString, full);
  char pattern[] = "/tmp/rootwise-paths.XXXXXX";
  QVERIFY(mkdtemp(pattern) != nullptr);
  const std::string folder = std::string(pattern) + "/caf\xe9";
  QVERIFY(std::filesystem::create_directory(folder));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const QString absolute = AbsolutePath(given);
  std::filesystem::current_path(before);
  std::filesystem::remove_all(pattern);

  const QString expected = inFolder.isEmpty() ? full : PathFromBytes(folder) + inFolder;
  QCOMPARE(absolute, expected);
}

QTEST_GUILESS_MAIN(PathBytesTest)
#include "path_bytes_test.moc"
