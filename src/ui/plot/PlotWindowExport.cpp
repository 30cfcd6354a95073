// The plot window's picture as it leaves the window: Export... and Copy,
// and the caption under the picture.

#include "ui/plot/PlotWindow.h"

#include <QClipboard>
#include <QGuiApplication>

#include "plane/Plane.h"
#include "plane/SliceTexts.h"
#include "ui/plot/ComparePainter.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotSizeBox.h"
#include "ui_PlotWindow.h"

QStringList TPlotWindow::Caption() const {
  QStringList caption;
  for (const std::string& line : published_.caption) caption << QString::fromStdString(line);
  // A slice's picture says where the slice lies: the published case's,
  // like the lines above, on the axes chosen.
  plane::PlaneSlice at;
  at.n = published_.system.n;
  at.uAxis = ui->HAxisBox->currentIndex() + 1;
  at.vAxis = ui->VAxisBox->currentIndex() + 1;
  at.point = ReadInputs().start;
  const std::string slice = plane::SliceText(plane::NormalizedSlice(at));
  if (!slice.empty()) caption << QStringLiteral("Slice: ") + QString::fromStdString(slice);
  // A picture of another method, or of two, says so under it.
  const QString method = plot::MethodCaption(scene_);
  if (!method.isEmpty()) caption << method;
  return caption + plot::StatisticsTexts(scene_);
}

plot::Picture TPlotWindow::Picture() const {
  return plot::Picture{&scene_, ui->Canvas->View().Rect(), Caption(), windowTitle(), palette(), font()};
}

QImage TPlotWindow::PictureImage(QSize size) const { return plot::PictureImage(Picture(), size); }

bool TPlotWindow::SavePicture(const QString& path, QSize pngSize) const {
  return plot::ExportPicture(path, Picture(), pngSize) == plot::ExportResult::Written;
}

void TPlotWindow::ExportBtnClick() {
  Services& services = services_;
  const Services::OwnedBy owned(services, this);
  if (!services.ExecuteSave(ExportDialog)) return;
  const QString path = ExportDialog.FileName;
  const std::optional<plot::PictureFormat> format = plot::PictureFormatOf(path);
  if (!format) {
    services.ShowMessage(QStringLiteral("Save the picture as .png, .svg or .pdf, not %1").arg(path));
    return;
  }
  // A FIFO would block the window until something read it; told before the
  // user is asked for a size.
  if (plot::NamesNoFile(path)) {
    services.ShowMessage(plot::NotAFileText(path));
    return;
  }
  QSize size = plot::kDefaultPictureSize;
  if (*format == plot::PictureFormat::Png) {
    const std::optional<QSize> asked = plot::AskPictureSize(services, size);
    if (!asked) return;
    size = *asked;
  }
  const plot::ExportResult result = plot::ExportPicture(path, Picture(), size);
  if (result != plot::ExportResult::Written) services.ShowMessage(plot::ExportFailureText(result, path));
}

void TPlotWindow::CopyBtnClick() {
  const QSize size(std::max(800, width()), std::max(500, height()));
  QGuiApplication::clipboard()->setImage(PictureImage(size));
}
