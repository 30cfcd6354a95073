#pragma once
// Everything one picture of the method shows, as the plot window last
// gathered it from the main window and the plane's numbers. The painter
// draws from it alone, on screen and in every export.

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "numeric/IterationRecords.h"
#include "numeric/SolveMethod.h"
#include "plane/BasinMap.h"
#include "plane/Curves.h"
#include "plane/MapStatistics.h"
#include "plane/Plane.h"
#include "ui/plot/PlotAxes.h"

namespace plot {

// The layers a user switches on and off.
struct PlotLayers {
  bool basins = true;
  bool curves = true;
  bool detCurve = true;
  bool roots = true;
  bool path = true;
};

// A root as the picture numbers it (from 1) and places it in the plane.
struct SceneRoot {
  int number = 0;
  ViewPoint at;
  QString coordinates;  // all N coordinates, for the legend
  // A root of three or four variables may lie off the slice on show: there
  // the zero curves do not meet, and the picture says how far off it is.
  bool offSlice = false;
  QString offSliceText;  // "0.5 off the slice"
};

// Compare's left half: plain Newton-Raphson's map and path, beside the
// chosen method's (the scene's own) on the right, in the same view and with
// the same numbering of the roots.
struct NewtonSide {
  std::shared_ptr<const plane::BasinMap> map;
  QImage mapImage;
  ViewRect mapRect;
  std::vector<int> rootNumbers;
  plane::MapStatistics statistics;
  IterationRecords records;
  std::vector<ConvergenceFigure> figures;
  std::vector<ViewPoint> path;
};

struct PlotScene {
  int n = 2;
  plane::PlaneSlice slice;
  QString uName = QStringLiteral("X"), vName = QStringLiteral("Y");
  PlotLayers layers;

  // The latest map pass and its image; the image covers mapRect.
  std::shared_ptr<const plane::BasinMap> map;
  QImage mapImage;
  ViewRect mapRect;
  // The case's number (from 1) of each of the map's roots: kept across
  // views, so that a colour names one root wherever one looks.
  std::vector<int> rootNumbers;
  // The map's shares by root and by failure, in that numbering.
  plane::MapStatistics statistics;

  // The zero curves of the equations (index 0 is f1) and det J = 0.
  std::vector<std::vector<plane::Polyline>> curves;
  std::vector<plane::Polyline> detCurve;
  // N = 1: the parabola's facts.
  std::optional<plane::ParabolaFacts> parabola;

  std::vector<SceneRoot> roots;

  // The iterations from the start point.
  IterationRecords records;
  std::vector<ConvergenceFigure> figures;
  long double tolerance = 0.0001L;
  int maxIter = 10;
  // Path points in the plane: the trial point of each recorded iteration,
  // then the point the solve returned (for N = 1 on the X axis).
  std::vector<ViewPoint> path;

  // -1: the whole path; 0: the start alone; k: "Iteration k".
  int step = -1;

  // The keyboard's crosshair, when the user has moved it.
  std::optional<ViewPoint> crosshair;

  // What the map, the path and the steps are solved by.
  SolveMethod method;
  // Compare: the plane split in two, plain Newton-Raphson on the left.
  std::optional<NewtonSide> compare;
};

}  // namespace plot
