#include "ui/plot/PlotWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "plane/Curves.h"
#include "plane/Plane.h"
#include "plane/PlotTexts.h"
#include "ui/plot/ComparePainter.h"
#include "ui/plot/MethodControls.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotKeys.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotPalette.h"
#include "ui/plot/PlotSceneBuilder.h"
#include "ui_PlotWindow.h"

namespace {

// A drag or a wheel turn asks for a new map once it pauses.
constexpr int kMapDelayMs = 40;

}  // namespace

TPlotWindow::TPlotWindow(Services& services, const CaseInputs& inputs, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), published_(inputs), ui(std::make_unique<Ui::TPlotWindow>()) {
  ui->setupUi(this);

  QFont mono(QStringLiteral("Liberation Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  ui->StepPanel->setFont(mono);
  ui->StepPanel->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(34, QLatin1Char('0'))));
  // Three lines and a plot of 120 pixels: the window fits 960 x 540 (1920 x 1080 at scale factor 2).
  ui->StepPanel->setMinimumHeight(3 * QFontMetrics(mono).lineSpacing() + 16);
  ui->StepLbl->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("Iteration 10000 of 10000")));
  ui->StepLbl->setAlignment(Qt::AlignCenter);
  ui->Convergence->setMinimumHeight(120);
  // The legend with the statistics outgrows a small screen: it scrolls in a
  // frame of its own, and the column shares what room there is between it,
  // the step panel and the convergence plot: on a 1024 x 768 screen the
  // legend's keys of four variables stay whole, and so does an iteration of
  // one variable in the step panel, whose trace titles wrap.
  const int legendAt = ui->SideColumn->indexOf(ui->Legend);
  legendArea_ = new plot::TLegendArea(ui->Legend, this);
  legendArea_->setObjectName(QStringLiteral("LegendArea"));
  ui->SideColumn->insertWidget(legendAt, legendArea_, 5);
  ui->SideColumn->setStretchFactor(ui->StepPanel, 6);
  ui->SideColumn->setStretchFactor(ui->Convergence, 2);

  ui->Canvas->SetScene(&scene_);
  ui->Legend->SetScene(&scene_);
  ui->Convergence->SetScene(&scene_);

  ExportDialog.Filter = {QStringLiteral("PNG image (*.png)"), QStringLiteral("SVG image (*.svg)"),
                         QStringLiteral("PDF document (*.pdf)")};
  ExportDialog.DefaultExt = QStringLiteral("png");
  ExportDialog.InitialDir = QDir::homePath() + QDir::separator();
  // A picture saved over another one loses it: the dialog asks first.
  ExportDialog.ConfirmOverwrite = true;

  mapper_ = std::make_unique<plane::BasinMapper>();
  mapper_->SetPassCallback([this](std::shared_ptr<const plane::BasinMap> map) {
    // On a worker: hand the pass to the window's own thread.
    QMetaObject::invokeMethod(this, [this, map] { OnPass(map); }, Qt::QueuedConnection);
  });
  newtonMapper_ = std::make_unique<plane::BasinMapper>();
  newtonMapper_->SetPassCallback([this](std::shared_ptr<const plane::BasinMap> map) {
    QMetaObject::invokeMethod(this, [this, map] { OnNewtonPass(map); }, Qt::QueuedConnection);
  });
  methods_ = new plot::MethodControls(ui->MethodBox, ui->LambdaLbl, ui->LambdaEdt, ui->CompareBox, this);
  connect(methods_, &plot::MethodControls::Changed, this, &TPlotWindow::OnMethodChanged);
  connect(methods_, &plot::MethodControls::ProblemFound, ui->StatusLbl, &QLabel::setText);
  // New controls come last in the tab order.
  setTabOrder(ui->StepPanel, ui->MethodBox);
  setTabOrder(ui->MethodBox, ui->LambdaEdt);
  setTabOrder(ui->LambdaEdt, ui->CompareBox);

  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(0);
  connect(&refreshTimer_, &QTimer::timeout, this, &TPlotWindow::Refresh);
  mapTimer_.setSingleShot(true);
  mapTimer_.setInterval(kMapDelayMs);
  connect(&mapTimer_, &QTimer::timeout, this, &TPlotWindow::StartMap);

  for (QCheckBox* box : {ui->BasinsBox, ui->CurvesBox, ui->DetBox, ui->RootsBox, ui->PathBox})
    connect(box, &QCheckBox::toggled, this, [this] {
      scene_.layers = {ui->BasinsBox->isChecked(), ui->CurvesBox->isChecked(), ui->DetBox->isChecked(),
                       ui->RootsBox->isChecked(), ui->PathBox->isChecked()};
      RepaintAll();
    });
  connect(ui->HAxisBox, &QComboBox::activated, this, &TPlotWindow::OnAxesChanged);
  connect(ui->VAxisBox, &QComboBox::activated, this, &TPlotWindow::OnAxesChanged);
  connect(ui->FitBtn, &QPushButton::clicked, this, &TPlotWindow::FitBtnClick);
  connect(ui->ExportBtn, &QPushButton::clicked, this, &TPlotWindow::ExportBtnClick);
  connect(ui->CopyBtn, &QPushButton::clicked, this, &TPlotWindow::CopyBtnClick);
  connect(ui->ExamplesBtn, &plot::TExamplesButton::ExampleChosen, this, &TPlotWindow::ExampleRequested);
  connect(ui->BackBtn, &QPushButton::clicked, this, &TPlotWindow::BackBtnClick);
  connect(ui->NextBtn, &QPushButton::clicked, this, &TPlotWindow::NextBtnClick);
  connect(ui->StepModeBox, &QCheckBox::clicked, this, &TPlotWindow::StepModeBoxClick);
  connect(ui->Canvas, &plot::TPlaneCanvas::StartPicked, this, &TPlotWindow::PickStart);
  connect(ui->Canvas, &plot::TPlaneCanvas::ViewChanged, this, &TPlotWindow::OnViewChanged);
  connect(ui->Canvas, &plot::TPlaneCanvas::PointerAt, this, &TPlotWindow::ShowPointer);
  connect(ui->Canvas, &plot::TPlaneCanvas::PointerLeft, this, [this] { ui->StatusLbl->clear(); });
  connect(ui->Canvas, &plot::TPlaneCanvas::ZoomLimitReached, this, [this](bool zoomingIn) {
    ui->StatusLbl->setText(zoomingIn ? QStringLiteral("Zoomed in as far as it goes: closer, the coordinates have no more digits")
                                 : QStringLiteral("Zoomed out as far as it goes: wider, the picture's numbers overflow"));
  });
  connect(ui->Canvas, &plot::TPlaneCanvas::FitRequested, this, &TPlotWindow::FitBtnClick);
  connect(ui->Canvas, &plot::TPlaneCanvas::StepKey, this, &TPlotWindow::OnStepKey);
  auto* keys = new plot::TPlotKeys(this, ui->StepPanel);
  connect(keys, &plot::TPlotKeys::StepKey, this, &TPlotWindow::OnStepKey);
  connect(keys, &plot::TPlotKeys::CopyPicture, this, &TPlotWindow::CopyBtnClick);
  connect(ui->StepModeBox, &QCheckBox::toggled, keys, &plot::TPlotKeys::SetStepMode);
  auto* closing = new QShortcut(QKeySequence::Close, this);
  connect(closing, &QShortcut::activated, this, &QWidget::close);

  Refresh();
  ui->Canvas->setFocus();
}

TPlotWindow::~TPlotWindow() {
  if (recordControl_) recordControl_->stopRequested = true;
  recordPool_.waitForDone();
  newtonMapper_.reset();
  mapper_.reset();
}

// Frames, axes and text are drawn in the desktop palette, so a switch between light and dark needs
// a repaint but no new data.
void TPlotWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) RepaintAll();
}

bool TPlotWindow::UpToDate() const {
  return mapCurrent_ && recordsCurrent_ && scene_.map && scene_.map->Final() && !refreshTimer_.isActive() &&
         !mapTimer_.isActive() && (!scene_.compare || newtonMapCurrent_);
}

TPlotWindow::Inputs TPlotWindow::ReadInputs() const {
  Inputs in;
  // Read as Solve reads them, defaults included.
  in.system = published_.system;
  const SolveInputs read = ReadSolveInputs(published_.Setup());
  in.start = read.start;
  in.maxIter = read.maxIter;
  in.tol = read.tol;
  return in;
}

plane::PlaneSlice TPlotWindow::Slice() const {
  plane::PlaneSlice slice;
  slice.n = inputs_ ? inputs_->system.n : 2;
  slice.uAxis = ui->HAxisBox->currentIndex() + 1;
  slice.vAxis = ui->VAxisBox->currentIndex() + 1;
  if (inputs_) slice.point = inputs_->start;
  return plane::NormalizedSlice(slice);
}

void TPlotWindow::TakeInputs(const CaseInputs& inputs) {
  published_ = inputs;
  ScheduleRefresh();
}

void TPlotWindow::ScheduleRefresh() {
  // A closed window maps nothing; it catches up when it is shown again.
  if (isVisible()) refreshTimer_.start();
}

// Refresh is called directly because ScheduleRefresh ignores changes while the window is hidden;
// this call picks them up.
void TPlotWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

void TPlotWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshTimer_.stop();
  mapTimer_.stop();
  mapper_->Cancel();
  newtonMapper_->Cancel();
  if (recordControl_) recordControl_->stopRequested = true;
  mapCurrent_ = false;
  // The map and the path are made afresh at the next show.
  stale_ = true;
}

void TPlotWindow::Refresh() {
  const Inputs in = ReadInputs();
  const bool stale = std::exchange(stale_, false);
  const bool countChanged = !inputs_ || inputs_->system.n != in.system.n;
  const bool systemChanged = !inputs_ || inputs_->system != in.system;
  const bool solveChanged = stale || systemChanged || inputs_->maxIter != in.maxIter || inputs_->tol != in.tol;
  bool startChanged = stale || !inputs_;
  for (int i = 1; i <= 4 && !startChanged; ++i) startChanged = inputs_->start[i] != in.start[i];
  if (!countChanged && !solveChanged && !startChanged) return;
  if (systemChanged) knownRoots_.clear();
  inputs_ = in;

  if (countChanged) {
    // The axes offered are the case's variables; X across and Y up unless
    // the user chose others that still exist.
    const int n = in.system.n;
    const int h = std::min(ui->HAxisBox->currentIndex(), n - 1), v = std::min(ui->VAxisBox->currentIndex(), n - 1);
    ui->HAxisBox->clear();
    ui->VAxisBox->clear();
    for (int j = 0; j < n; ++j) {
      ui->HAxisBox->addItem(QString(QLatin1Char(kVariableLetters[j])));
      ui->VAxisBox->addItem(QString(QLatin1Char(kVariableLetters[j])));
    }
    ui->HAxisBox->setCurrentIndex(n >= 3 && h >= 0 && h != v ? h : 0);
    ui->VAxisBox->setCurrentIndex(n >= 3 && v >= 0 && h != v ? v : std::min(1, n - 1));
    ui->HAxisBox->setEnabled(n >= 3);
    ui->DetBox->setEnabled(n >= 2);
    ui->VAxisBox->setEnabled(n >= 3);
    ui->VAxisBox->setVisible(n >= 2);
    ui->VAxisLbl->setVisible(n >= 2);
  }

  const plane::PlaneSlice slice = Slice();
  scene_.n = slice.n;
  scene_.tolerance = in.tol;
  scene_.maxIter = in.maxIter;

  // In a slice the fixed variables are the start point's: a new start moves
  // the slice. For N = 1 and 2 the map does not depend on the start.
  bool sliceMoved = false;
  for (int j = 1; j <= slice.n; ++j)
    if (j != slice.uAxis && j != slice.vAxis && slice.point[j] != mappedSlice_.point[j]) sliceMoved = true;
  ShowSlice(slice, countChanged);
  if (countChanged) {
    scene_.roots.clear();
    fitLineToPath_ = true;
  }
  // For N = 1 and 2 a new start changes only the path, which is painted
  // when its records come in.
  const bool pictureChanged = solveChanged || sliceMoved || countChanged;
  if (pictureChanged) {
    UpdateCurves();
    StartMap();
  }

  // The path, off this thread; a newer start makes the older one stop.
  if (recordControl_) recordControl_->stopRequested = true;
  const std::uint64_t generation = ++recordGeneration_;
  recordsCurrent_ = false;
  auto control = std::make_shared<SolveControl>();
  recordControl_ = control;
  const Inputs job = in;
  const SolveMethod method = methods_->Method();
  const bool compare = methods_->Compare();
  recordPool_.start([this, job, method, compare, control, generation] {
    auto records = std::make_shared<IterationRecords>(
        plane::RecordSnapshotIterations(job.system, method, job.start, job.maxIter, job.tol, control.get()));
    // Compare's left half shows plain Newton-Raphson's path from the start.
    auto newton = std::make_shared<std::optional<IterationRecords>>();
    if (compare && !control->stopRequested)
      *newton = plane::RecordSnapshotIterations(job.system, job.start, job.maxIter, job.tol, control.get());
    if (control->stopRequested) return;
    QMetaObject::invokeMethod(
        this, [this, generation, records, newton] { OnRecords(generation, std::move(*records), std::move(*newton)); },
        Qt::QueuedConnection);
  });
  // A start that cycles under a huge limit takes a while: say so meanwhile.
  QTimer::singleShot(200, this, [this, generation] {
    if (generation == recordGeneration_ && !recordsCurrent_) ui->StepLbl->setText(QStringLiteral("Solving..."));
  });
  if (pictureChanged) RepaintAll();
}

void TPlotWindow::OnRecords(std::uint64_t generation, IterationRecords records,
                            std::optional<IterationRecords> newton) {
  if (generation != recordGeneration_) return;
  recordsCurrent_ = true;
  scene_.records = std::move(records);
  if (scene_.compare && newton) {
    scene_.compare->records = std::move(*newton);
    scene_.compare->figures = ConvergenceFigures(scene_.compare->records);
  }
  scene_.figures = ConvergenceFigures(scene_.records);
  UpdatePath();
  UpdateStep();
  // A line's view is fitted to the iterates too, once they are in.
  if (scene_.n == 1 && fitLineToPath_) {
    fitLineToPath_ = false;
    ResetView();
    OnViewChanged();
  }
  RepaintAll();
}

void TPlotWindow::OnAxesChanged() {
  if (ui->HAxisBox->currentIndex() == ui->VAxisBox->currentIndex()) {
    // The same variable twice: the other box takes the next variable.
    QComboBox* other = sender() == ui->HAxisBox ? ui->VAxisBox : ui->HAxisBox;
    other->setCurrentIndex((other->currentIndex() + 1) % other->count());
  }
  ShowSlice(Slice(), true);
  UpdateCurves();
  UpdatePath();
  StartMap();
  RepaintAll();
}

void TPlotWindow::ShowSlice(const plane::PlaneSlice& slice, bool newAxes) {
  scene_.slice = slice;
  // A line uses no vAxis: whatever it holds, the name stays a letter.
  scene_.uName = QString(QLatin1Char(kVariableLetters[slice.uAxis - 1]));
  scene_.vName = QString(QLatin1Char(kVariableLetters[std::max(slice.vAxis, 1) - 1]));
  if (!newAxes) return;
  scene_.map.reset();
  scene_.mapImage = QImage();
  if (scene_.compare) *scene_.compare = plot::NewtonSide{};
  ResetView();
}

void TPlotWindow::ResetView() {
  if (scene_.n >= 2) {
    ui->Canvas->ShowRect(plot::kOpeningRect, true);
    return;
  }
  ui->Canvas->ShowRect(plot::LineViewRect(scene_), false);
}

// The curves are cut to the visible rectangle and are redone at once; the slower map waits for the
// pause, and its last image stays until then.
void TPlotWindow::OnViewChanged() {
  UpdateCurves();
  mapTimer_.start();
  RepaintAll();
}

void TPlotWindow::StartMap() {
  mapTimer_.stop();
  if (!inputs_) return;
  const QRectF area = ui->Canvas->Area();
  const double ratio = ui->Canvas->devicePixelRatioF();
  plane::BasinRequest request;
  request.system = inputs_->system;
  request.slice = Slice();
  const plot::ViewRect& r = ui->Canvas->View().Rect();
  request.rect = {r.xmin, r.xmax, r.ymin, r.ymax};
  request.width = std::max(8, static_cast<int>(std::lround(area.width() * ratio)));
  request.height = scene_.n == 1 ? 1 : std::max(8, static_cast<int>(std::lround(area.height() * ratio)));
  request.maxIter = inputs_->maxIter;
  request.tol = inputs_->tol;
  request.method = methods_->Method();
  mappedSlice_ = request.slice;
  mapCurrent_ = false;
  mapGeneration_ = mapper_->Start(request);
  StartNewtonMap(request);
}

void TPlotWindow::OnPass(std::shared_ptr<const plane::BasinMap> map) {
  if (!map || map->generation != mapGeneration_) return;
  // Two workers may hand in consecutive passes at once, so a coarser pass
  // can arrive after a finer one; it must not replace it.
  if (scene_.map && scene_.map->generation == map->generation && map->pass <= scene_.map->pass) return;
  if (map->Final()) mapCurrent_ = true;
  plot::TakeMap(scene_, map, NumberRoots(*map));
  // A pass repaints the plane and the legend's statistics; the layout only
  // when the roots change.
  const std::vector<plot::SceneRoot> before = scene_.roots;
  UpdateRoots();
  const bool rootsChanged =
      before.size() != scene_.roots.size() ||
      !std::equal(before.begin(), before.end(), scene_.roots.begin(), [](const auto& a, const auto& b) {
        return a.at == b.at && a.coordinates == b.coordinates && a.offSliceText == b.offSliceText;
      });
  if (rootsChanged) {
    RepaintAll();
  } else {
    // A pass's statistics can change the legend's widest line.
    legendArea_->FitHeight();
    ui->Canvas->update();
  }
}

std::vector<int> TPlotWindow::NumberRoots(const plane::BasinMap& map) { return plot::NumberRoots(map, knownRoots_); }

void TPlotWindow::UpdateCurves() {
  scene_.curves.clear();
  scene_.detCurve.clear();
  scene_.parabola.reset();
  if (!inputs_) return;
  // A third of a pixel: smooth at every zoom.
  const double flatness = std::min(ui->Canvas->View().PixelWidth(), ui->Canvas->View().PixelHeight()) / 3;
  plot::TakeCurves(scene_, inputs_->system, Slice(), ui->Canvas->View().Rect(), flatness);
  if (scene_.n == 1 || !scene_.map) UpdateRoots();
}

void TPlotWindow::UpdateRoots() { plot::TakeRoots(scene_); }

void TPlotWindow::UpdatePath() {
  scene_.path = plot::PathPoints(scene_.records, scene_.slice);
  if (scene_.compare) scene_.compare->path = plot::PathPoints(scene_.compare->records, scene_.slice);
}

// Steps past either end are held there: with five records, -1 becomes 0 and 6 becomes 5. The
// buttons and keys can therefore add or subtract one without checking.
void TPlotWindow::SetStep(int step) {
  stepIndex_ = std::clamp(step, 0, std::max(0, scene_.records.Count()));
  UpdateStep();
  RepaintAll();
}

void TPlotWindow::UpdateStep() {
  const IterationRecords& r = scene_.records;
  const bool on = ui->StepModeBox->isChecked();
  stepIndex_ = std::clamp(stepIndex_, 0, std::max(0, r.Count()));
  scene_.step = on ? stepIndex_ : -1;
  ui->BackBtn->setEnabled(on && stepIndex_ > 0);
  ui->NextBtn->setEnabled(on && stepIndex_ < r.Count());
  const plane::StepView view{on, stepIndex_};
  ui->StepLbl->setText(QString::fromStdString(plane::StepLabel(r, view)));
  QStringList lines;
  for (const std::string& line : plane::StepPanelLines(r, scene_.figures, view, scene_.tolerance))
    lines << QString::fromStdString(line);
  ui->StepPanel->setPlainText(lines.join(QLatin1Char('\n')));
}

void TPlotWindow::StepModeBoxClick() {
  if (ui->StepModeBox->isChecked()) stepIndex_ = 0;
  UpdateStep();
  RepaintAll();
}

void TPlotWindow::BackBtnClick() { SetStep(stepIndex_ - 1); }
void TPlotWindow::NextBtnClick() { SetStep(stepIndex_ + 1); }

void TPlotWindow::OnStepKey(int key) {
  if (key == Qt::Key_Escape) {
    ui->StepModeBox->setChecked(false);
    StepModeBoxClick();
    return;
  }
  if (!ui->StepModeBox->isChecked()) {
    ui->StepModeBox->setChecked(true);
    stepIndex_ = 0;
  }
  switch (key) {
    case Qt::Key_PageUp:
      SetStep(stepIndex_ - 1);
      break;
    case Qt::Key_PageDown:
      SetStep(stepIndex_ + 1);
      break;
    case Qt::Key_Home:
      SetStep(0);
      break;
    case Qt::Key_End:
      SetStep(scene_.records.Count());
      break;
    default:
      break;
  }
}

void TPlotWindow::FitBtnClick() {
  std::vector<plot::ViewPoint> points;
  for (const plot::SceneRoot& root : scene_.roots) points.push_back(root.at);
  // Every root of the case found so far, in view or not.
  for (const TVector& X : knownRoots_)
    points.push_back({static_cast<double>(X[scene_.slice.uAxis]),
                      scene_.n == 1 ? 0.0 : static_cast<double>(X[scene_.slice.vAxis])});
  if (scene_.n == 1) {
    ResetView();
  } else {
    for (const plot::ViewPoint& p : scene_.path) points.push_back(p);
    const QRectF area = ui->Canvas->Area();
    ui->Canvas->ShowRect(plot::FitRect(points, 0.12, area.width() / area.height(), 0.5), true);
  }
  OnViewChanged();
}

void TPlotWindow::PickStart(double u, double v) {
  // Each axis variable gets the value under the pointer, rounded to the
  // pixel; the case published with the new start brings the path back here.
  const plot::PlaneView& view = ui->Canvas->View();
  StartPointChange change;
  change.coordinate[scene_.slice.uAxis - 1] = plot::RoundToPixel(u, view.PixelWidth());
  if (scene_.n >= 2) change.coordinate[scene_.slice.vAxis - 1] = plot::RoundToPixel(v, view.PixelHeight());
  emit StartPointRequested(change);
  scene_.crosshair.reset();
}

void TPlotWindow::ShowPointer(double u, double v) {
  if (!inputs_) return;
  // The point a click here would set.
  u = plot::RoundToPixel(u, ui->Canvas->View().PixelWidth());
  v = plot::RoundToPixel(v, ui->Canvas->View().PixelHeight());
  const plane::PointerCase at{inputs_->system, scene_.slice, inputs_->maxIter, inputs_->tol, &knownRoots_};
  // In Compare, the method of the half under the pointer.
  const bool left = scene_.compare && ui->Canvas->PointerSide() == 0;
  const SolveMethod method = left ? SolveMethod{} : methods_->Method();
  ui->StatusLbl->setText(QString::fromStdString(plane::PointerStatus(at, u, v, method)));
}

void TPlotWindow::RepaintAll() {
  legendArea_->FitHeight();
  ui->Canvas->update();
  ui->Legend->update();
  ui->Convergence->update();
}
