// Rootwise: the main window lives from start to end and builds its
// coefficient dialog when first needed; closing the main window ends the
// program. The command line may name
// a case file to open, or ask for a solve, the help or the version, which
// need no window and no display.

#include "app/CommandLine.h"
#include "ui/AppTitle.h"
#include "ui/Application.h"
#include "ui/FontWarmUp.h"
#include "ui/MainWindow.h"
#include "ui/PathBytes.h"
#include "ui/PlotWindowLink.h"
#include "ui/QtServices.h"

int main(int argc, char* argv[]) {
  QStringList arguments;
  // By their bytes: a case file's name need not be UTF-8.
  for (int i = 0; i < argc; ++i) arguments << PathFromBytes(argv[i]);
  const CommandLine line = ParseCommandLine(arguments);
  if (line.mode != CommandLine::Mode::Window) return RunWithoutWindow(line);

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
