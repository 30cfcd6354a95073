// Rootwise: the main window lives from start to end and builds its
// coefficient dialog when first needed; closing the main window ends the
// program. The command line may name
// a case file to open, or ask for a solve, the help or the version, which
// need no window and no display.

#include <QDir>
#include <QFileInfo>

#include "app/CommandLine.h"
#include "ui/AppTitle.h"
#include "ui/Application.h"
#include "ui/FontWarmUp.h"
#include "ui/MainWindow.h"
#include "ui/QtServices.h"

int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine line = ParseCommandLine(arguments);
  if (line.mode != CommandLine::Mode::Window) return RunWithoutWindow(line);

  const TFontWarmUp fonts;
  TApplication application(argc, argv);
  QtServices services(ApplicationTitle(QCoreApplication::applicationFilePath()));
  application.SetOutOfMemoryBox([&services] { services.ShowMessage(QString::fromUtf8(kOutOfMemoryText)); });

  TForm1 form(services);
  Form1 = &form;
  services.SetOwner(&form);

  if (!line.caseFile.isEmpty())
    form.OpenAtStart(QDir::cleanPath(QFileInfo(line.caseFile).absoluteFilePath()));
  form.show();
  const int status = QApplication::exec();
  Form1 = nullptr;
  return status;
}
