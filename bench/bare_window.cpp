// The floor of start-up: an empty top-level window of a given size and title,
// shown as the program shows its main window.
//
// usage: rootwise_bare_window WIDTH HEIGHT TITLE

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: rootwise_bare_window WIDTH HEIGHT TITLE\n");
    return 2;
  }
  QWidget window;
  window.setWindowTitle(QString::fromUtf8(argv[3]));
  window.resize(QString::fromUtf8(argv[1]).toInt(), QString::fromUtf8(argv[2]).toInt());
  window.show();
  return QApplication::exec();
}
