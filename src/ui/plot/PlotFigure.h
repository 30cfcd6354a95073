#pragma once
// The picture that the plot window shows for a case, drawn without a
// window: for --plot, which makes figures in a script and needs no display
// (a QGuiApplication on any platform, the offscreen one included). The map
// is computed whole, at one cell a pixel of the picture's plane, and
// numbered, coloured and counted as the window numbers, colours and counts
// its maps; the file is written by Export's own means.

#include <QFont>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "model/CaseInputs.h"
#include "numeric/SolveMethod.h"
#include "rtl/LineList.h"
#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotScene.h"

namespace plot {

struct FigureRequest {
  CaseInputs inputs;             // the case, as the main window publishes it
  PictureFormat format = PictureFormat::Png;
  std::optional<QSize> size;     // default: Export's (A4 landscape for a PDF)
  std::optional<ViewRect> view;  // default: the window's opening view
  SolveMethod method;
  bool compare = false;  // plain Newton-Raphson's map beside the method's
  QPalette palette;
  QFont font;
};

class Figure {
 public:
  explicit Figure(const FigureRequest& request);

  const PlotScene& Scene() const { return scene_; }
  // The picture as Export writes it; valid while this figure lives.
  Picture ThePicture() const;
  // The picture's size in pixels, PNG's and the others'.
  QSize PngSize() const { return pngSize_; }
  std::optional<QSize> VectorSize() const { return vectorSize_; }

 private:
  PlotScene scene_;
  ViewRect rect_;
  QStringList caption_;
  QPalette palette_;
  QFont font_;
  QSize pngSize_;
  std::optional<QSize> vectorSize_;
};

// --plot: what it needs from the command line.
struct PlotCaseOrder {
  std::string casePath;   // the case file, by its bytes, in full
  QString caseLabel;      // the main window's label for it
  std::string_view start[4];
  QString out;            // the picture's file, its extension its format
  std::optional<QSize> size;
  std::optional<ViewRect> view;
  SolveMethod method;
  bool compare = false;
};

// The view a picture can draw (see DrawableRect), and why another is not.
inline bool DrawableView(const ViewRect& view) { return DrawableRect(view) == view; }
inline constexpr const char* kUndrawableViewText =
    "--view is too narrow or too wide to draw: at most 1e300 across and up, its centre within 1e300 of the "
    "origin, and at least 256 units in the last place of its centre across.";

// Loads the case, draws its picture into `order.out` as Export writes it
// and then gives the statistics to `out`, a line each. The messages (an
// unreadable case, invalid coefficients, a file that cannot be written) go
// to the message hook. 0 when written; 2 when the case cannot be read or
// the picture cannot be written.
int PlotCaseFile(const PlotCaseOrder& order, rtl::LineList& out);

}  // namespace plot
