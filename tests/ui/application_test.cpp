// The application object: an allocation failure that a handler lets through
// shows the box and the program goes on.

#include <QPushButton>
#include <QTest>
#include <new>

#include "ui/Application.h"

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void anAllocationFailureLetThroughShowsTheBoxAndTheProgramGoesOn();
};

void ApplicationTest::anAllocationFailureLetThroughShowsTheBoxAndTheProgramGoesOn() {
  auto* application = static_cast<TApplication*>(qApp);
  int boxes = 0;
  application->SetOutOfMemoryBox([&boxes] { ++boxes; });
  QPushButton button(QStringLiteral("Go"));
  int clicks = 0;
  bool fail = true;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    ++clicks;
    if (fail) throw std::bad_alloc();
  });
  button.show();
  QVERIFY(QTest::qWaitForWindowExposed(&button));

  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(clicks, 1);
  QCOMPARE(boxes, 1);

  // The program goes on: the next click is handled, and only a failure
  // shows the box.
  fail = false;
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(clicks, 2);
  QCOMPARE(boxes, 1);
  application->SetOutOfMemoryBox({});
}

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
