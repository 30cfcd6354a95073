// The plot window's Export... against hostile texts and hostile targets, on
// the offscreen platform: every SVG is well-formed XML that says what the
// case says, a failed export leaves the old picture byte for byte, and a
// target that is no file is refused without ever being opened.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

bool RunningAsRoot() { return ::geteuid() == 0; }

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// What a strict XML reader finds in an SVG: its title, its description and
// the texts drawn, or the first error.
struct SvgContent {
  QString error;
  QString title;
  QString desc;
  QStringList texts;
  QStringList elements;
};

SvgContent ReadSvg(const QByteArray& bytes) {
  SvgContent content;
  QXmlStreamReader reader(bytes);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QString name = reader.name().toString();
    content.elements << name;
    if (name == QStringLiteral("title")) content.title = reader.readElementText();
    else if (name == QStringLiteral("desc")) content.desc = reader.readElementText();
    else if (name == QStringLiteral("text")) content.texts << reader.readElementText();
  }
  if (reader.hasError())
    content.error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
  return content;
}

QString Chars(std::initializer_list<char16_t> units) {
  QString s;
  for (const char16_t u : units) s += QChar(u);
  return s;
}

// Opens the FIFO for reading and drains it if the export is still not done
// after a while: a writer blocked in open() then goes on, so the test ends
// (and fails) rather than hanging.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(const QString& fifo) : path_(QFile::encodeName(fifo)) {
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (done_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
      lock.unlock();
      unblocked_ = true;
      const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);
      char buffer[4096];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
      ::close(fd);
    });
  }
  ~FifoWatchdog() { Finish(); }
  // True when the watchdog had to open the FIFO.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return unblocked_;
  }

 private:
  QByteArray path_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::atomic<bool> unblocked_{false};
  std::thread thread_;
};

// Caps the size of the files this process writes while it lives: a write
// past it fails (EFBIG) as one on a full disk does, even as root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_ {};
  void (*previous_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace

class PlotExportTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with the main window and the plot window open, the
  // map and the path in, and a fresh temporary folder.
  void init();
  void cleanup();
  void svgOfHostileTextsIsWellFormed_data();
  void svgOfHostileTextsIsWellFormed();
  void pdfMetadataOfHostileTexts_data();
  void pdfMetadataOfHostileTexts();
  void failedExportKeepsTheOldPicture_data();
  void failedExportKeepsTheOldPicture();
  void exportOverAPictureReplacesIt_data();
  void exportOverAPictureReplacesIt();
  void refusesWhatIsNoFile_data();
  void refusesWhatIsNoFile();

 private:
  std::unique_ptr<Program> program_;
  TPlotWindow* plot_ = nullptr;
  std::unique_ptr<QTemporaryDir> dir_;
};

void PlotExportTest::init() {
  program_ = std::make_unique<Program>();
  QVERIFY(program_->Start());
  plot_ = OpenSettledPlot(*program_);
  QVERIFY(plot_);
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void PlotExportTest::cleanup() {
  dir_.reset();
  plot_ = nullptr;
  program_.reset();
}

void PlotExportTest::svgOfHostileTextsIsWellFormed_data() {
  QTest::addColumn<QString>("caseLabel");    // the main window's CurrentLbl
  QTest::addColumn<QString>("description");  // its DescLbl
  QTest::addColumn<QString>("shown");        // the caption's first line, as the SVG must say it
  const QString name = QStringLiteral("Current Case: Default");
  QTest::newRow("script injection") << name << "</desc><script>alert(1)</script><desc>"
                                    << name + ": </desc><script>alert(1)</script><desc>";
  QTest::newRow("ampersands") << name << "Tom & Jerry &amp; &#x1; &bogus;"
                              << name + ": Tom & Jerry &amp; &#x1; &bogus;";
  QTest::newRow("angle brackets") << name << "a < b > c <!-- d -->" << name + ": a < b > c <!-- d -->";
  QTest::newRow("CDATA end") << name << "]]> <![CDATA[ x ]]>" << name + ": ]]> <![CDATA[ x ]]>";
  QTest::newRow("quotes") << name << "\"double\" 'single'" << name + ": \"double\" 'single'";
  QTest::newRow("C0 controls") << name << Chars({'a', 1, 'b', 8, 'c', 0x1B, 'd', 0x1F, 'e', 0x7F})
                               << name + ": abcde" + QChar(0x7F);
  QTest::newRow("tab, line feed and carriage return") << name << "a\tb\nc\rd" << name + ": a b c d";
  // The main window publishes its caption in UTF-8, which has no lone
  // surrogates: each reaches the picture as "?".
  QTest::newRow("lone surrogates") << name << Chars({'a', 0xD800, 'b', 0xDC00, 'c', 0xDBFF}) << name + ": a?b?c?";
  QTest::newRow("U+FFFE and U+FFFF") << name << Chars({'a', 0xFFFE, 'b', 0xFFFF, 'c', 0xFFFD})
                                     << name + ": ab" + "c" + QChar(0xFFFD);
  QTest::newRow("beyond the BMP kept") << name << QString::fromUtf8("root \xF0\x9F\x98\x80 \xF0\x9D\x94\x81")
                                       << name + QString::fromUtf8(": root \xF0\x9F\x98\x80 \xF0\x9D\x94\x81");
  QTest::newRow("hostile file name") << Chars({'C', '<', '&', 1, '>', 0xFFFF, '.', 'i', 'n', 'i'}) << "plain"
                                     << "C<&>.ini: plain";
}

void PlotExportTest::svgOfHostileTextsIsWellFormed() {
  QFETCH(QString, caseLabel);
  QFETCH(QString, description);
  QFETCH(QString, shown);
  program_->ui.CurrentLbl->setText(caseLabel);
  program_->ui.DescLbl->setText(description);
  // The labels were set behind the window's back: hand the plot what it
  // would publish with them.
  plot_->TakeInputs(program_->form.Inputs());
  const QString svg = dir_->filePath("plot.svg");
  QVERIFY(plot_->SavePicture(svg, QSize()));

  const QByteArray bytes = FileBytes(svg);
  const SvgContent content = ReadSvg(bytes);
  QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
  QVERIFY(!content.elements.contains(QStringLiteral("script")));
  QCOMPARE(content.elements.count(QStringLiteral("desc")), 1);
  QCOMPARE(content.title, plot_->windowTitle());
  QCOMPARE(content.desc.split(QLatin1Char('\n')).first(), shown);
  QCOMPARE(content.desc.split(QLatin1Char('\n')).mid(1), plot_->Caption().mid(1));
  // Drawn as it says, in runs of one font each (an emoji takes another).
  QVERIFY(content.texts.join(QString()).contains(shown));
  QVERIFY(QSvgRenderer(bytes).isValid());
}

void PlotExportTest::pdfMetadataOfHostileTexts_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("shown");  // the title in the PDF's Info
  QTest::newRow("parentheses and backslashes") << "a(b)c\\d) (" << "a(b)c\\d) (";
  QTest::newRow("markup") << "</t><script>x</script>&amp;" << "</t><script>x</script>&amp;";
  QTest::newRow("C0 controls") << Chars({'a', 0, 'b', 1, 'c', 0x1F, 'd'}) << "abcd";
  QTest::newRow("lone surrogates") << Chars({'a', 0xDC00, 'b', 0xD800}) << "ab";
  QTest::newRow("U+FFFE and U+FFFF") << Chars({'a', 0xFFFE, 'b', 0xFFFF}) << "ab";
  QTest::newRow("beyond the BMP kept") << QString::fromUtf8("\xF0\x9F\x98\x80!")
                                       << QString::fromUtf8("\xF0\x9F\x98\x80!");
}

namespace {

// The title's literal string in the Info dictionary, unescaped and decoded.
QString PdfInfoTitle(const QByteArray& pdf) {
  const qsizetype key = pdf.indexOf("/Title (");
  if (key < 0) return QStringLiteral("<no title>");
  QByteArray raw;
  int depth = 0;
  for (qsizetype i = key + 8; i < pdf.size(); ++i) {
    const char c = pdf[i];
    if (c == '\\' && i + 1 < pdf.size()) {
      raw += pdf[++i];
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) break;
    raw += c;
  }
  if (!raw.startsWith("\xFE\xFF")) return QString::fromLatin1(raw);
  QString text;
  for (qsizetype i = 2; i + 1 < raw.size(); i += 2)
    text += QChar(static_cast<char16_t>((static_cast<unsigned char>(raw[i]) << 8) |
                                        static_cast<unsigned char>(raw[i + 1])));
  return text;
}

}  // namespace

void PlotExportTest::pdfMetadataOfHostileTexts() {
  QFETCH(QString, title);
  QFETCH(QString, shown);
  plot::Picture picture = plot_->Picture();
  picture.title = title;
  const QByteArray pdf = plot::PictureFileBytes(picture, plot::PictureFormat::Pdf, QSize());
  QVERIFY(pdf.startsWith("%PDF-1."));
  QCOMPARE(PdfInfoTitle(pdf), shown);
  QVERIFY(pdf.contains("/Creator (\xFE\xFF"));
}

void PlotExportTest::failedExportKeepsTheOldPicture_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("failure");
  for (const char* name : {"plot.png", "plot.svg", "plot.pdf"}) {
    QTest::addRow("%s, writes fail past 1 KiB", name) << name << "writes fail past 1 KiB";
    QTest::addRow("%s, read-only folder", name) << name << "read-only folder";
  }
}

void PlotExportTest::failedExportKeepsTheOldPicture() {
  QFETCH(QString, name);
  QFETCH(QString, failure);
  if (failure == QStringLiteral("read-only folder") && RunningAsRoot())
    QSKIP("root writes folders whatever their permission bits");
  const QString path = dir_->filePath(name);
  QVERIFY(plot_->SavePicture(path, QSize(400, 300)));
  const QByteArray old = FileBytes(path);
  QVERIFY(old.size() > 1024);

  program_->services.saveAnswers.push_back(path);
  program_->services.inputAnswers.push_back(QStringLiteral("900 x 600"));
  if (failure == QStringLiteral("writes fail past 1 KiB")) {
    const FileSizeLimit limit(1024);
    QVERIFY(limit.ok());
    QTest::mouseClick(PlotUi(plot_).ExportBtn, Qt::LeftButton);
  } else {
    const bool locked = QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner);
    if (locked) QTest::mouseClick(PlotUi(plot_).ExportBtn, Qt::LeftButton);
    QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(locked);
  }
  QCOMPARE(program_->services.messages, std::vector<QString>{QStringLiteral("Unable to write to ") + path});
  QVERIFY(FileBytes(path) == old);
  QCOMPARE(Names(dir_->path()), QStringList{name});
}

void PlotExportTest::exportOverAPictureReplacesIt_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("head");  // how the new file starts
  QTest::newRow("png") << "plot.png" << QByteArray("\x89PNG\r\n\x1A\n");
  QTest::newRow("svg") << "plot.svg" << QByteArray("<?xml");
  QTest::newRow("pdf") << "plot.pdf" << QByteArray("%PDF-1.");
}

// Replaced whole through a new file: the old one's permission bits stay,
// and nothing is left beside it.
void PlotExportTest::exportOverAPictureReplacesIt() {
  QFETCH(QString, name);
  QFETCH(QByteArray, head);
  const QString path = dir_->filePath(name);
  QVERIFY(WriteBytes(path, QByteArray(200000, 'o')));
  QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
  QVERIFY(plot_->SavePicture(path, QSize(400, 300)));
  const QByteArray now = FileBytes(path);
  QVERIFY(now.startsWith(head));
  QVERIFY(!now.contains("ooooo"));
  struct stat info;
  QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
  QCOMPARE(info.st_mode & 07777, 0640u);
  QCOMPARE(Names(dir_->path()), QStringList{name});
}

void PlotExportTest::refusesWhatIsNoFile_data() {
  QTest::addColumn<QString>("name");  // in the temporary folder
  QTest::addColumn<QString>("kind");
  for (const char* name : {"pipe.png", "pipe.svg", "pipe.pdf"}) QTest::addRow("FIFO %s", name) << name << "fifo";
  QTest::newRow("link to a FIFO") << "link.png" << "link to fifo";
  QTest::newRow("folder") << "folder.svg" << "folder";
  QTest::newRow("device") << "null.pdf" << "device";
}

void PlotExportTest::refusesWhatIsNoFile() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  const QString path = dir_->filePath(name);
  const QString fifo = dir_->filePath(QStringLiteral("the.fifo"));
  QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
  if (kind == QStringLiteral("fifo")) {
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  } else if (kind == QStringLiteral("link to fifo")) {
    QVERIFY(QFile::link(fifo, path));
  } else if (kind == QStringLiteral("folder")) {
    QVERIFY(QDir(dir_->path()).mkdir(name));
  } else {
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
  }
  const QStringList before = Names(dir_->path());

  FifoWatchdog watchdog(path);
  program_->services.saveAnswers.push_back(path);
  program_->services.inputAnswers.push_back(QStringLiteral("400 x 300"));
  QTest::mouseClick(PlotUi(plot_).ExportBtn, Qt::LeftButton);
  QVERIFY2(!watchdog.Finish(), "the export waited for a reader");
  QCOMPARE(program_->services.messages,
           std::vector<QString>{QStringLiteral("Unable to write to %1: it is a folder, a pipe or a device, not a file").arg(path)});
  // Refused before the size is asked for.
  QVERIFY(program_->services.inputCalls.empty());
  QCOMPARE(Names(dir_->path()), before);
}

QTEST_MAIN(PlotExportTest)
#include "plot_export_test.moc"
