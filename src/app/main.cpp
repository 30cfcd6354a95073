// Rootwise: the main window and the coefficient dialog live from start to
// end; closing the main window ends the program.

#include <QApplication>

#include "ui/AppTitle.h"
#include "ui/FontWarmUp.h"
#include "ui/MainWindow.h"
#include "ui/QtServices.h"
#include "ui/U_CoeffDlg1.h"

int main(int argc, char* argv[]) {
  const TFontWarmUp fonts;
  QApplication application(argc, argv);
  QtServices services(ApplicationTitle(QCoreApplication::applicationFilePath()));

  TForm1 form(services);
  Form1 = &form;
  services.SetOwner(&form);
  // A window of its own, only ever shown modally.
  TCoeffDlg dialog;
  CoeffDlg = &dialog;

  form.show();
  const int status = QApplication::exec();
  CoeffDlg = nullptr;
  Form1 = nullptr;
  return status;
}
