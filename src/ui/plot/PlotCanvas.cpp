#include "ui/plot/PlotCanvas.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/plot/ComparePainter.h"
#include "ui/plot/PlotPainter.h"

namespace plot {

namespace {
// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 4;
// The crosshair moves this share of the view a key press.
constexpr double kCrosshairStep = 1.0 / 80;
}  // namespace

TPlaneCanvas::TPlaneCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  FitMinimumSize();
}

void TPlaneCanvas::FitMinimumSize() {
  // Small enough for a small screen, large enough that each axis keeps at
  // least three ticks whatever the view.
  const QRectF whole(0, 0, 1000, 1000);
  const QRectF area = PlaneArea(whole, font());
  const double across = whole.width() - area.width() + TickedLength(kPlaneTickSpacingX);
  const double up = whole.height() - area.height() + TickedLength(kPlaneTickSpacingY);
  setMinimumSize(static_cast<int>(std::ceil(across)), static_cast<int>(std::ceil(up)));
}

void TPlaneCanvas::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitMinimumSize();
}

QRectF TPlaneCanvas::Area() const {
  return PlaneArea(split_ ? CompareHalf(QRectF(rect()), 0) : QRectF(rect()), font());
}

QRectF TPlaneCanvas::AreaAt(const QPointF& p) const {
  if (!split_ || p.x() < width() / 2.0) return Area();
  return PlaneArea(CompareHalf(QRectF(rect()), 1), font());
}

void TPlaneCanvas::SetSplit(bool split) {
  if (split == split_) return;
  split_ = split;
  const QRectF area = Area();
  view_.SetPixelSize(area.width(), area.height());
  update();
}

void TPlaneCanvas::ShowRect(const ViewRect& rect, bool equalUnits) {
  equalUnits_ = equalUnits;
  asked_ = rect;
  // Clearing this lets the next resize start again from `rect`. No ViewChanged is emitted here,
  // unlike after a resize, drag or wheel turn.
  moved_ = false;
  const QRectF area = Area();
  view_ = PlaneView(equalUnits ? WithAspect(rect, area.width(), area.height()) : rect, area.width(),
                    area.height());
  update();
}

QPointF TPlaneCanvas::PixelOf(double u, double v) const {
  const QRectF area = Area();
  return {area.left() + view_.ToPixelX(u), area.top() + view_.ToPixelY(v)};
}

ViewPoint TPlaneCanvas::PlaneAt(const QPointF& p) const {
  const QRectF area = AreaAt(p);
  return {view_.ToPlaneX(p.x() - area.left()), view_.ToPlaneY(p.y() - area.top())};
}

void TPlaneCanvas::paintEvent(QPaintEvent*) {
  if (scene_ == nullptr) return;
  QPainter painter(this);
  painter.setFont(font());
  if (split_ && scene_->compare)
    PaintComparePlane(painter, QRectF(rect()), *scene_, view_, palette());
  else
    PaintPlane(painter, QRectF(rect()), *scene_, view_, palette());
}

void TPlaneCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRectF area = Area();
  ViewRect rect = view_.Rect();
  // Starting from asked_ and not from the current rectangle matters: WithAspect only grows its
  // input, so repeated resizes would otherwise widen the view step by step.
  if (!moved_) {
    rect = equalUnits_ ? WithAspect(asked_, area.width(), area.height()) : asked_;
  } else if (equalUnits_) {
    // The same scale about the same centre: resizing shows more or less of
    // the plane, never a stretched one.
    const double s = std::min(view_.PixelWidth(), view_.PixelHeight());
    const double cx = (rect.xmin + rect.xmax) / 2, cy = (rect.ymin + rect.ymax) / 2;
    // With 0.01 plane units a pixel, an area of 800 x 400 pixels shows 8 x 4 units.
    rect = {cx - s * area.width() / 2, cx + s * area.width() / 2, cy - s * area.height() / 2,
            cy + s * area.height() / 2};
  }
  view_ = PlaneView(rect, area.width(), area.height());
  emit ViewChanged();
}

void TPlaneCanvas::mousePressEvent(QMouseEvent* event) {
  // Whatever the button, this press is the one that brought the focus.
  const bool focusing = std::exchange(focusedByClick_, false);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragging_ = false;
  picks_ = !focusing;
  pressAt_ = lastAt_ = event->position().toPoint();
}

void TPlaneCanvas::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focusedByClick_ = event->reason() == Qt::MouseFocusReason;
}

void TPlaneCanvas::ReportPointer(const QPointF& at) {
  pointerSide_ = at.x() < width() / 2.0 ? 0 : 1;
  const ViewPoint p = PlaneAt(at);
  emit PointerAt(p.x, p.y);
}

void TPlaneCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (pressed_ && (event->buttons() & Qt::LeftButton)) {
    if (!dragging_ && (at - pressAt_).manhattanLength() >= kDragThreshold) {
      dragging_ = true;
      setCursor(Qt::ClosedHandCursor);
    }
    if (dragging_) {
      const QPoint delta = at - lastAt_;
      lastAt_ = at;
      view_.PanPixels(delta.x(), delta.y());
      moved_ = true;
      update();
      emit ViewChanged();
    }
  }
  if (AreaAt(event->position()).contains(event->position())) {
    ReportPointer(event->position());
  } else {
    emit PointerLeft();
  }
}

void TPlaneCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    setCursor(Qt::CrossCursor);
    return;
  }
  if (!picks_ || !AreaAt(event->position()).contains(event->position())) return;
  const ViewPoint p = PlaneAt(event->position());
  emit StartPicked(p.x, p.y);
}

void TPlaneCanvas::wheelEvent(QWheelEvent* event) {
  const QRectF area = AreaAt(event->position());
  const QPointF at = event->position() - area.topLeft();
  // One notch (120) zooms by a fifth.
  const double factor = std::pow(1.2, event->angleDelta().y() / 120.0);
  if (factor == 1.0) return;
  event->accept();
  const ViewRect before = view_.Rect();
  const ViewLimit limit = view_.ZoomAbout(at.x(), at.y(), factor);
  if (view_.Rect() != before) {
    moved_ = true;
    update();
    emit ViewChanged();
  }
  // The status line says where zooming stopped, or else reads the point
  // under the pointer again: a limit's message must not outlast a zoom the
  // other way.
  if (limit != ViewLimit::None) {
    emit ZoomLimitReached(limit == ViewLimit::Narrowest);
  } else if (area.contains(event->position())) {
    ReportPointer(event->position());
  }
}

void TPlaneCanvas::keyPressEvent(QKeyEvent* event) {
  if (scene_ == nullptr) return;
  const ViewRect& r = view_.Rect();
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (!scene_->crosshair) {
        // The crosshair appears at the start point when it is in view.
        ViewPoint start{(r.xmin + r.xmax) / 2, (r.ymin + r.ymax) / 2};
        // With one variable the height of path[0] does not matter: r.ymin stands in for it, so
        // that the test depends on x alone.
        if (!scene_->path.empty() && r.Contains(scene_->path[0].x, scene_->n == 1 ? r.ymin : scene_->path[0].y))
          start = {scene_->path[0].x, scene_->n == 1 ? 0.0 : scene_->path[0].y};
        scene_->crosshair = start;
      }
      const double fine = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : 1.0;
      // In a view 8 units wide a key press moves the crosshair by 0.1, with Shift by 0.01.
      const double dx = r.Width() * kCrosshairStep * fine, dy = r.Height() * kCrosshairStep * fine;
      // This refers to the scene's own crosshair, so the repaint and a later Enter see the move.
      // It is not held inside the view.
      ViewPoint& c = *scene_->crosshair;
      if (event->key() == Qt::Key_Left) c.x -= dx;
      if (event->key() == Qt::Key_Right) c.x += dx;
      if (event->key() == Qt::Key_Up) c.y += dy;
      if (event->key() == Qt::Key_Down) c.y -= dy;
      update();
      emit PointerAt(c.x, c.y);
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (scene_->crosshair) emit StartPicked(scene_->crosshair->x, scene_->crosshair->y);
      return;
    case Qt::Key_F:
      emit FitRequested();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Escape:
      emit StepKey(event->key());
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TPlaneCanvas::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit PointerLeft();
}

void TConvergenceCanvas::paintEvent(QPaintEvent*) {
  if (scene_ == nullptr) return;
  QPainter painter(this);
  painter.setFont(font());
  PaintConvergence(painter, QRectF(rect()), *scene_, palette());
}

void TLegendCanvas::FitHeight() {
  if (scene_ == nullptr) return;
  // With room for the rows step mode adds, so that ticking it or stepping
  // on moves nothing below the legend.
  setMinimumHeight(static_cast<int>(std::ceil(LegendHeight(*scene_, font(), width(), true, true))));
  update();
}

void TLegendCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Its rows wrap to its width: a new width may need another height.
  if (event->oldSize().width() != width()) FitHeight();
}

int TLegendCanvas::KeyHeight() const {
  if (scene_ == nullptr) return 0;
  return static_cast<int>(std::ceil(LegendHeight(*scene_, font(), width(), false, true)));
}

int TLegendCanvas::RowsWidth() const {
  if (scene_ == nullptr) return 0;
  return static_cast<int>(std::ceil(LegendWidth(*scene_, font(), true, true)));
}

TLegendArea::TLegendArea(TLegendCanvas* legend, QWidget* parent) : QScrollArea(parent), legend_(legend) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // Narrower than its rows, the legend wraps them: it never scrolls across.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  setWidget(legend_);
  legend_->installEventFilter(this);
}

void TLegendArea::FitHeight() {
  legend_->FitHeight();
  setMaximumHeight(legend_->minimumHeight());
  // A new layout only when the legend's room changed, not at every pass.
  const QSize hint = sizeHint();
  if (hint != fitted_) {
    fitted_ = hint;
    updateGeometry();
  }
}

bool TLegendArea::eventFilter(QObject* watched, QEvent* event) {
  // The legend's rows wrap anew at another width, and the frame follows
  // their height.
  if (watched == legend_ && event->type() == QEvent::Resize &&
      static_cast<QResizeEvent*>(event)->oldSize().width() != legend_->width())
    FitHeight();
  return QScrollArea::eventFilter(watched, event);
}

QSize TLegendArea::sizeHint() const {
  // Wide enough for the legend's rows unwrapped beside its scroll bar, so
  // that where the window has the width nothing wraps.
  return {legend_->RowsWidth() + verticalScrollBar()->sizeHint().width(),
          std::min(legend_->KeyHeight(), legend_->minimumHeight())};
}

QSize TLegendArea::minimumSizeHint() const {
  // A few rows whatever the case, so that the window's least size does not
  // grow with the legend.
  const int rows = static_cast<int>(std::ceil(4 * (QFontMetricsF(font()).height() + 4) + 8));
  const int legend = legend_->minimumHeight();
  return {rows, legend > 0 ? std::min(rows, legend) : rows};
}

void TLegendCanvas::paintEvent(QPaintEvent*) {
  if (scene_ == nullptr) return;
  QPainter painter(this);
  painter.setFont(font());
  PaintLegend(painter, QRectF(rect()), *scene_, palette());
}

}  // namespace plot
