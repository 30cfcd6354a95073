#include "ui/plot/ExamplesMenu.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

#include "ui/PathBytes.h"

namespace plot {

namespace {

// A title is text, not a menu mnemonic.
QString MenuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

TExamplesButton::TExamplesButton(QWidget* parent) : QToolButton(parent) {
  setText(QStringLiteral("Examples"));
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu(this);
  // The entries' tooltips hold the descriptions: what to look for.
  menu->setToolTipsVisible(true);
  setMenu(menu);
  connect(menu, &QMenu::aboutToShow, this, &TExamplesButton::FillMenu);
  connect(menu, &QMenu::triggered, this, &TExamplesButton::OnTriggered);
  SetFolder(FindExamplesFolder());
}

void TExamplesButton::SetFolder(const ExamplesFolder& folder) {
  folder_ = folder;
  setEnabled(folder_.Found());
  setToolTip(folder_.Found() ? QStringLiteral("Open an example case in the main window, as Load... does")
                             : folder_.reason);
}

QSize TExamplesButton::sizeHint() const {
  QSize size = QToolButton::sizeHint();
  // The menu's arrow goes in the corner: room for it beside the text.
  size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
  return size;
}

void TExamplesButton::FillMenu() {
  // Files may have come or gone since the menu was last open.
  QMenu* entries = menu();
  entries->clear();
  const ExampleList list = ListExamples(folder_.path);
  for (const ExampleCase& example : list.cases) {
    QAction* action = entries->addAction(MenuText(example.title));
    action->setData(example.path);
    // As rich text, so that a long description wraps.
    const QString tip = example.description.isEmpty() ? ShownPath(example.path) : example.description;
    action->setToolTip(QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped()));
  }
  if (list.cases.empty())
    entries->addAction(QStringLiteral("No example cases in %1").arg(MenuText(ShownPath(folder_.path))))->setEnabled(false);
  if (list.leftOut > 0)
    entries->addAction(QStringLiteral("%1 more not listed").arg(list.leftOut))->setEnabled(false);
}

void TExamplesButton::OnTriggered(QAction* action) {
  const QString path = action->data().toString();
  if (!path.isEmpty()) emit ExampleChosen(path);
}

}  // namespace plot
