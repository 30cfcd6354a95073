// The floor of start-up: an empty top-level window of a given size and title,
// shown as the program shows its main window; given a text, the window shows
// it in one label, in the main window's font, which is the least that a
// window with any text at all costs.
//
// usage: rootwise_bare_window WIDTH HEIGHT TITLE [TEXT]

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: rootwise_bare_window WIDTH HEIGHT TITLE [TEXT]\n");
    return 2;
  }
  QWidget window;
  window.setWindowTitle(QString::fromUtf8(argv[3]));
  window.resize(QString::fromUtf8(argv[1]).toInt(), QString::fromUtf8(argv[2]).toInt());
  if (argc == 5) {
    auto* label = new QLabel(QString::fromUtf8(argv[4]), &window);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    label->setFont(font);
    label->move(8, 8);
  }
  window.show();
  return QApplication::exec();
}
