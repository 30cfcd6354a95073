// The floor of the program's own start-up: a window with the main window's
// widgets, texts and fonts, made from the same layout and shown as the
// program shows its main window, with nothing computed: no model, no case,
// no listing worked out (its text stands here as it comes out).
//
// usage: rootwise_widgets_window TITLE

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "ui/ExplanatoryText.h"
#include "ui/FontWarmUp.h"
#include "ui/PixelFonts.h"
#include "ui/WindowPlacement.h"
#include "ui_MainWindow.h"

int main(int argc, char* argv[]) {
  const TFontWarmUp fonts;
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rootwise_widgets_window TITLE\n");
    return 2;
  }
  QWidget window;
  Ui::TForm1 ui;
  ui.setupUi(&window);
  UsePixelFontSizes(&window);
  window.setWindowTitle(QString::fromUtf8(argv[1]));
  ui.Memo2->setPlainText(ExplanatoryText());
  ui.Memo1->setPlainText(
      QStringLiteral("Current equations:\nEq 1: \n X^2 + Y^2 - 4.00 = 0\n\nEq 2: \n X^2 - Y - 1.00 = 0\n"));
  ui.Solvebtn->setFocus();
  if (QScreen* screen = window.screen()) PlaceOnScreen(&window, *screen);
  window.show();
  return QApplication::exec();
}
