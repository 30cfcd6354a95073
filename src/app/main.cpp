// Rootwise: the main window lives from start to end and builds its
// coefficient dialog when first needed; closing the main window ends the
// program. The command line may name
// a case file to open, or ask for a solve, a picture, the help or the
// version, which need no window and no display.

#include <QFileInfo>
#include <QGuiApplication>
#include <string>

#include "app/CommandLine.h"
#include "ui/AppTitle.h"
#include "ui/Application.h"
#include "ui/FontWarmUp.h"
#include "ui/MainWindow.h"
#include "ui/PathBytes.h"
#include "ui/PlotWindowLink.h"
#include "ui/QtServices.h"
#include "ui/EditBoxLimit.h"
#include "ui/plot/PlotFigure.h"

namespace {

QtMessageHandler qtMessages = nullptr;

// A session without a run-time folder of its own is no concern of a
// picture's: Qt's word on it would only clutter a script's standard error.
void DropRuntimeFolderNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) return;
  if (qtMessages != nullptr) qtMessages(type, context, message);
}

// --plot draws as the plot window would, on no display at all.
int DrawPlot(const CommandLine& line, rtl::LineList& out) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qtMessages = qInstallMessageHandler(DropRuntimeFolderNotes);
  // Qt's own options are the window's: the picture takes none of them.
  int argc = 1;
  char name[] = "rootwise";
  char* argv[] = {name, nullptr};
  const QGuiApplication application(argc, argv);
  plot::PlotCaseOrder order;
  const QString path = AbsolutePath(line.caseFile);
  order.casePath = PathBytes(path);
  order.caseLabel = QStringLiteral("Current case: ") + ShownPath(QFileInfo(path).fileName());
  // As --solve takes them: a value not given stays empty, a longer one is cut as the box cuts a paste.
  std::string start[4];
  for (int i = 0; i < line.start.size() && i < 4; ++i) start[i] = line.start[i].left(kEditBoxMaxLength).toStdString();
  for (int i = 0; i < 4; ++i) order.start[i] = start[i];
  order.out = line.out;
  order.size = line.size;
  if (line.view) order.view = plot::ViewRect{(*line.view)[0], (*line.view)[1], (*line.view)[2], (*line.view)[3]};
  order.method = line.method;
  order.compare = line.compare;
  return plot::PlotCaseFile(order, out);
}

}  // namespace

int main(int argc, char* argv[]) {
  QStringList arguments;
  // By their bytes: a case file's name need not be UTF-8.
  for (int i = 0; i < argc; ++i) arguments << PathFromBytes(argv[i]);
  CommandLine line = ParseCommandLine(arguments);
  if (line.mode == CommandLine::Mode::Plot && line.view &&
      !plot::DrawableView({(*line.view)[0], (*line.view)[1], (*line.view)[2], (*line.view)[3]})) {
    line.mode = CommandLine::Mode::UsageError;
    line.error = QString::fromLatin1(plot::kUndrawableViewText);
  }
  if (line.mode != CommandLine::Mode::Window) return RunWithoutWindow(line, DrawPlot);

  const TFontWarmUp fonts;
  TApplication application(argc, argv);
  QtServices services(ApplicationTitle(QCoreApplication::applicationFilePath()));
  application.SetOutOfMemoryBox([&services] { services.ShowMessage(QString::fromUtf8(kOutOfMemoryText)); });

  TForm1 form(services);
  Form1 = &form;
  services.SetOwner(&form);
  LinkPlotWindow(form, services);

  if (!line.caseFile.isEmpty())
    form.OpenAtStart(AbsolutePath(line.caseFile));
  form.show();
  const int status = QApplication::exec();
  Form1 = nullptr;
  return status;
}
