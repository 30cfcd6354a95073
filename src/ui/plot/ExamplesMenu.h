#pragma once
// The Examples button of the plot window: a menu of the example cases, each
// entry the example's title. Choosing one asks for that case file to be
// loaded as Load... loads it; the menu is read afresh from the folder each
// time it opens.

#include <QToolButton>

#include "ui/ExamplesFolder.h"

class QAction;

namespace plot {

class TExamplesButton : public QToolButton {
  Q_OBJECT

 public:
  // Lists the examples folder of the running program.
  explicit TExamplesButton(QWidget* parent = nullptr);

  // The folder listed from now on; without one, the button is disabled and
  // its tooltip says why.
  void SetFolder(const ExamplesFolder& folder);
  const ExamplesFolder& Folder() const { return folder_; }

  QSize sizeHint() const override;

 signals:
  // The case file of the chosen entry, a full path.
  void ExampleChosen(const QString& path);

 private:
  void FillMenu();
  void OnTriggered(QAction* action);

  ExamplesFolder folder_;
};

}  // namespace plot
