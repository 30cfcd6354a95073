#pragma once
// The three drawn parts of the plot window: the plane (with the pointer,
// the wheel, dragging and the keyboard's crosshair), the convergence plot
// and the legend. They paint the window's scene and compute nothing.

#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotScene.h"

namespace plot {

class TPlaneCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TPlaneCanvas(QWidget* parent = nullptr);

  void SetScene(PlotScene* scene) { scene_ = scene; }

  // The plane area inside the widget and its mapping; split in two for
  // Compare, the left half's (the right one's is of the same size).
  QRectF Area() const;
  void SetSplit(bool split);
  bool Split() const { return split_; }
  // The half (0 left, 1 right) the pointer was last over; 1 unless split.
  int PointerSide() const { return split_ ? pointerSide_ : 1; }
  const PlaneView& View() const { return view_; }
  // Shows `rect`, grown to the area's shape when units are to be equal.
  void ShowRect(const ViewRect& rect, bool equalUnits);
  // The widget pixel of a plane point.
  QPointF PixelOf(double u, double v) const;

 signals:
  // A click (or Enter on the crosshair) at this plane point.
  void StartPicked(double u, double v);
  void ViewChanged();
  // The wheel reached the narrowest (zooming in) or the widest view.
  void ZoomLimitReached(bool zoomingIn);
  void PointerAt(double u, double v);
  void PointerLeft();
  void FitRequested();
  // PageUp, PageDown, Home, End and Escape for the step mode.
  void StepKey(int key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ViewPoint PlaneAt(const QPointF& widgetPoint) const;
  // The plane point under the pointer, on its side of Compare, to the window.
  void ReportPointer(const QPointF& widgetPoint);
  void FitMinimumSize();
  // The plane area a widget point falls in (in a split, its half's).
  QRectF AreaAt(const QPointF& widgetPoint) const;

  PlotScene* scene_ = nullptr;
  bool split_ = false;
  int pointerSide_ = 1;
  PlaneView view_;
  bool equalUnits_ = true;
  // The rectangle last asked for; until the user zooms or pans, a resize
  // shows it whole again.
  ViewRect asked_;
  bool moved_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  // A click that gives the plane the focus (for its keys) sets no start.
  bool focusedByClick_ = false;
  bool picks_ = false;
  QPoint pressAt_, lastAt_;
};

class TConvergenceCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TConvergenceCanvas(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetScene(const PlotScene* scene) { scene_ = scene; }
  // Its least height is enough; the window gives it more as it can.
  QSize sizeHint() const override { return {300, 120}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PlotScene* scene_ = nullptr;
};

class TLegendCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TLegendCanvas(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetScene(const PlotScene* scene) { scene_ = scene; }
  // The height its rows need, after the scene changed.
  void FitHeight();
  // The height of its rows but the statistics, which may scroll, at its
  // width; the width of its widest row unwrapped.
  int KeyHeight() const;
  int RowsWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  const PlotScene* scene_ = nullptr;
};

// The legend's frame on a small screen: it shows the colours' and lines'
// rows first and scrolls to the statistics under them when the column is
// short, so that the step panel and the convergence plot keep their room;
// never taller than the legend.
class TLegendArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit TLegendArea(TLegendCanvas* legend, QWidget* parent = nullptr);
  // The legend's rows changed.
  void FitHeight();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLegendCanvas* legend_;
  QSize fitted_;
};

}  // namespace plot
