#include "ui/PlotWindowLink.h"

#include "ui/MainWindow.h"
#include "ui/WindowPlacement.h"
#include "ui/plot/PlotWindow.h"

void LinkPlotWindow(TForm1& form, Services& services) {
  form.SetPlotWindowMaker([&services](TForm1& main) -> std::unique_ptr<QWidget> {
    auto plot = std::make_unique<TPlotWindow>(services, main.Inputs());
    PlaceBeside(plot.get(), main);
    QObject::connect(&main, &TForm1::InputsChanged, plot.get(), &TPlotWindow::TakeInputs);
    QObject::connect(plot.get(), &TPlotWindow::StartPointRequested, &main, &TForm1::SetStartPoint);
    QObject::connect(plot.get(), &TPlotWindow::ExampleRequested, &main, &TForm1::LoadCaseFile);
    return plot;
  });
}
