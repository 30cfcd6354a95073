// Every example loaded into the main window with Load, as a user loads it:
// it loads without a message, and its description fits the description
// label, measured in the label's own font (Liberation Sans, the layout's
// Arial) at its width: four lines at most, within the label's height.

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "model/CaseFile.h"
#include "rtl/IniFile.h"
#include "ui/FakeServices.h"
#include "ui/MainWindow.h"
#include "ui/WindowDriver.h"

namespace {

constexpr int kDescriptionLines = 4;

}  // namespace

class ExampleDescriptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void loadsAndItsDescriptionFits_data() {
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(ROOTWISE_EXAMPLES_DIR));
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), "no examples found");
    for (const QFileInfo& file : files) QTest::newRow(qPrintable(file.fileName())) << file.absoluteFilePath();
  }

  void loadsAndItsDescriptionFits() {
    QFETCH(QString, path);
    rtl::IniFile ini;
    QCOMPARE(ini.Load(path.toStdString()), rtl::IniFile::LoadResult::Loaded);
    const QString description = QString::fromStdString(ReadCase(ini).description);

    Program p;
    QVERIFY(p.Start());
    LoadThroughDialog(p, path);
    QCOMPARE(p.services.messages, std::vector<QString>{});
    QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: ") + QFileInfo(path).fileName());

    const QLabel* label = p.ui.DescLbl;
    QCOMPARE(label->text(), description);
    QVERIFY2(description.toUtf8().size() <= 255, "longer than the description box takes");

    const QString family = QFontInfo(label->font()).family();
    QVERIFY2(family == QStringLiteral("Liberation Sans") || family == QStringLiteral("Arial"),
             qPrintable("the label's font is " + family + ", not the layout's: the measure would mean nothing"));
    const QFontMetrics metrics(label->font());
    const QRect text = metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 100000),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, description);
    QVERIFY2(text.height() <= kDescriptionLines * metrics.lineSpacing(),
             qPrintable(QStringLiteral("%1 lines of text, more than %2")
                            .arg(text.height() / metrics.lineSpacing())
                            .arg(kDescriptionLines)));
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("the wrapped text takes %1 pixels of the label's %2")
                            .arg(label->heightForWidth(label->width()))
                            .arg(label->height())));
  }
};

QTEST_MAIN(ExampleDescriptionsTest)
#include "example_descriptions_test.moc"
