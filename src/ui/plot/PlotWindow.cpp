#include "ui/plot/PlotWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "plane/Curves.h"
#include "plane/Plane.h"
#include "plane/PlotTexts.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotPalette.h"
#include "ui_PlotWindow.h"

namespace {

// The plane the picture opens on: the default rectangle, exact in binary.
constexpr plot::ViewRect kDefaultRect{-4, 4, -4, 4};

// A drag or a wheel turn asks for a new map once it pauses.
constexpr int kMapDelayMs = 40;

constexpr QSize kDefaultPngSize{1600, 1000};

}  // namespace

TPlotWindow::TPlotWindow(Services& services, const CaseInputs& inputs, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), published_(inputs), ui(std::make_unique<Ui::TPlotWindow>()) {
  ui->setupUi(this);

  QFont mono(QStringLiteral("Liberation Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  ui->StepPanel->setFont(mono);
  ui->StepPanel->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(34, QLatin1Char('0'))));
  ui->StepLbl->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("Iteration 10000 of 10000")));
  ui->StepLbl->setAlignment(Qt::AlignCenter);
  ui->Convergence->setMinimumHeight(170);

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
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, &TPlotWindow::CopyBtnClick);
  auto* closing = new QShortcut(QKeySequence::Close, this);
  connect(closing, &QShortcut::activated, this, &QWidget::close);

  Refresh();
  ui->Canvas->setFocus();
}

TPlotWindow::~TPlotWindow() {
  if (recordControl_) recordControl_->stopRequested = true;
  recordPool_.waitForDone();
  mapper_.reset();
}

void TPlotWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) RepaintAll();
}

bool TPlotWindow::UpToDate() const {
  return mapCurrent_ && recordsCurrent_ && scene_.map && scene_.map->Final() && !refreshTimer_.isActive() &&
         !mapTimer_.isActive();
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

void TPlotWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

void TPlotWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshTimer_.stop();
  mapTimer_.stop();
  mapper_->Cancel();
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
  recordPool_.start([this, job, control, generation] {
    auto records = std::make_shared<IterationRecords>(
        plane::RecordSnapshotIterations(job.system, job.start, job.maxIter, job.tol, control.get()));
    if (control->stopRequested) return;
    QMetaObject::invokeMethod(
        this, [this, generation, records] { OnRecords(generation, std::move(*records)); }, Qt::QueuedConnection);
  });
  // A start that cycles under a huge limit takes a while: say so meanwhile.
  QTimer::singleShot(200, this, [this, generation] {
    if (generation == recordGeneration_ && !recordsCurrent_) ui->StepLbl->setText(QStringLiteral("Solving..."));
  });
  if (pictureChanged) RepaintAll();
}

void TPlotWindow::OnRecords(std::uint64_t generation, IterationRecords records) {
  if (generation != recordGeneration_) return;
  recordsCurrent_ = true;
  scene_.records = std::move(records);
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
  ResetView();
}

void TPlotWindow::ResetView() {
  if (scene_.n >= 2) {
    ui->Canvas->ShowRect(kDefaultRect, true);
    return;
  }
  // A line: X across, f up, around the roots, the vertex and the iterates.
  std::vector<plot::ViewPoint> points = {{-4, 0}, {4, 0}};
  if (scene_.parabola) {
    const plane::ParabolaFacts& p = *scene_.parabola;
    for (int k = 0; k < p.rootCount; ++k) points.push_back({static_cast<double>(p.roots[k]), 0});
    if (p.hasVertex) points.push_back({static_cast<double>(p.vertexX), static_cast<double>(p.vertexY)});
  }
  for (int k = 0; k < scene_.records.Count(); ++k)
    if (scene_.records.Reached(k) != RecordPart::TrialPoint)
      points.push_back({static_cast<double>(scene_.records.X(k, 1)), static_cast<double>(scene_.records.F(k, 1))});
  ui->Canvas->ShowRect(plot::FitRect(points, 0.08, 0, 1), false);
}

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
  mappedSlice_ = request.slice;
  mapCurrent_ = false;
  mapGeneration_ = mapper_->Start(request);
}

void TPlotWindow::OnPass(std::shared_ptr<const plane::BasinMap> map) {
  if (!map || map->generation != mapGeneration_) return;
  // Two workers may hand in consecutive passes at once, so a coarser pass
  // can arrive after a finer one; it must not replace it.
  if (scene_.map && scene_.map->generation == map->generation && map->pass <= scene_.map->pass) return;
  scene_.map = map;
  scene_.rootNumbers = NumberRoots(*map);
  scene_.mapImage = plot::BasinImage(*map, scene_.rootNumbers);
  scene_.mapRect = {static_cast<double>(map->rect.umin), static_cast<double>(map->rect.umax),
                    static_cast<double>(map->rect.vmin), static_cast<double>(map->rect.vmax)};
  if (map->Final()) mapCurrent_ = true;
  // A pass mostly repaints the plane; the legend only when the roots change.
  const std::vector<plot::SceneRoot> before = scene_.roots;
  UpdateRoots();
  const bool rootsChanged =
      before.size() != scene_.roots.size() ||
      !std::equal(before.begin(), before.end(), scene_.roots.begin(), [](const auto& a, const auto& b) {
        return a.at == b.at && a.coordinates == b.coordinates;
      });
  if (rootsChanged) {
    RepaintAll();
  } else {
    ui->Canvas->update();
  }
}

std::vector<int> TPlotWindow::NumberRoots(const plane::BasinMap& map) {
  std::vector<int> numbers;
  for (const plane::BasinRoot& root : map.roots) {
    std::size_t k = 0;
    while (k < knownRoots_.size() && !plane::SameRoot(map.slice.n, knownRoots_[k], root.X, plane::kPolishTolerance))
      ++k;
    // A curve of roots could number without end: the case keeps as many as a map lists.
    if (k == knownRoots_.size() && k < static_cast<std::size_t>(4 * plane::kMaxListedRoots))
      knownRoots_.push_back(root.X);
    numbers.push_back(static_cast<int>(k) + 1);
  }
  return numbers;
}

void TPlotWindow::UpdateCurves() {
  scene_.curves.clear();
  scene_.detCurve.clear();
  scene_.parabola.reset();
  if (!inputs_) return;
  const plot::ViewRect& r = ui->Canvas->View().Rect();
  const plane::PlaneRect rect{r.xmin, r.xmax, r.ymin, r.ymax};
  // A third of a pixel: smooth at every zoom.
  const double flatness = std::min(ui->Canvas->View().PixelWidth(), ui->Canvas->View().PixelHeight()) / 3;
  const QuadraticSnapshot& system = inputs_->system;
  if (system.n == 1) {
    scene_.parabola = plane::ParabolaOf(system);
    scene_.curves.push_back(plane::ParabolaPolylines(*scene_.parabola, rect, flatness));
  } else {
    const plane::PlaneSlice slice = Slice();
    for (int i = 1; i <= system.n; ++i)
      scene_.curves.push_back(plane::ConicPolylines(plane::SliceConic(system, slice, i), rect, flatness));
    scene_.detCurve = plane::SliceDetCurve(system, slice, rect, flatness).polylines;
  }
  if (scene_.n == 1 || !scene_.map) UpdateRoots();
}

void TPlotWindow::UpdateRoots() {
  scene_.roots.clear();
  const int u = scene_.slice.uAxis, v = scene_.slice.vAxis;
  const int decimals = SolutionDecimals(scene_.tolerance);
  if (scene_.map && !scene_.map->roots.empty()) {
    for (size_t k = 0; k < scene_.map->roots.size(); ++k) {
      const TVector& X = scene_.map->roots[k].X;
      const int number = k < scene_.rootNumbers.size() ? scene_.rootNumbers[k] : static_cast<int>(k) + 1;
      scene_.roots.push_back({number,
                              {static_cast<double>(X[u]), scene_.n == 1 ? 0.0 : static_cast<double>(X[v])},
                              QString::fromStdString(plane::PointText(X, scene_.n, decimals))});
    }
  } else if (scene_.parabola && scene_.parabola->rootCount > 0) {
    // Before the map has found them: the quadratic formula's roots.
    for (int k = 0; k < scene_.parabola->rootCount; ++k) {
      TVector X;
      X[1] = scene_.parabola->roots[k];
      scene_.roots.push_back(
          {k + 1, {static_cast<double>(X[1]), 0}, QString::fromStdString(plane::PointText(X, 1, decimals))});
    }
  }
  std::stable_sort(scene_.roots.begin(), scene_.roots.end(),
                   [](const plot::SceneRoot& a, const plot::SceneRoot& b) { return a.number < b.number; });
}

void TPlotWindow::UpdatePath() {
  scene_.path.clear();
  const IterationRecords& r = scene_.records;
  const int u = scene_.slice.uAxis, v = scene_.slice.vAxis;
  auto point = [&](const TVector& X) {
    return plot::ViewPoint{static_cast<double>(X[u]), scene_.n == 1 ? 0.0 : static_cast<double>(X[v])};
  };
  for (int k = 0; k < r.Count(); ++k) {
    TVector X;
    for (int j = 1; j <= r.N(); ++j) X[j] = r.X(k, j);
    scene_.path.push_back(point(X));
  }
  // The point the solve returned, unless the last record already is it.
  if (!r.capped && r.Count() > 0 && r.Reached(r.Count() - 1) == RecordPart::Stepped)
    scene_.path.push_back(point(r.finalX));
}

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
  ui->StatusLbl->setText(QString::fromStdString(plane::PointerStatus(at, u, v)));
}

void TPlotWindow::RepaintAll() {
  ui->Legend->FitHeight();
  ui->Canvas->update();
  ui->Legend->update();
  ui->Convergence->update();
}

QStringList TPlotWindow::Caption() const {
  QStringList caption;
  for (const std::string& line : published_.caption) caption << QString::fromStdString(line);
  return caption;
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
  if (!services.ExecuteSave(ExportDialog)) return;
  const QString path = ExportDialog.FileName;
  const std::optional<plot::PictureFormat> format = plot::PictureFormatOf(path);
  if (!format) {
    services.ShowMessage(QStringLiteral("Save the picture as .png, .svg or .pdf, not %1").arg(path));
    return;
  }
  // A FIFO would block the window until something read it; told before the
  // user is asked for a size.
  const QString notAFile = QStringLiteral("Unable to write to %1: it is a folder, a pipe or a device, not a file");
  if (plot::NamesNoFile(path)) {
    services.ShowMessage(notAFile.arg(path));
    return;
  }
  QSize size = plot::kDefaultPictureSize;
  if (*format == plot::PictureFormat::Png) {
    const QString proposed = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    const QString text = services.InputBox(QStringLiteral("Picture size"),
                                           QStringLiteral("Width x height in pixels"), proposed);
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX*]\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    const int w = match.hasMatch() ? match.captured(1).toInt() : 0, h = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (w < 200 || h < 150 || w > 10000 || h > 10000) {
      services.ShowMessage(
          QStringLiteral("The size must be two whole numbers, from 200 x 150 to 10000 x 10000, not %1").arg(text));
      return;
    }
    size = QSize(w, h);
  }
  switch (plot::ExportPicture(path, Picture(), size)) {
    case plot::ExportResult::Written:
      break;
    case plot::ExportResult::NotAFile:
      services.ShowMessage(notAFile.arg(path));
      break;
    case plot::ExportResult::Failed:
      services.ShowMessage(QStringLiteral("Unable to write to %1").arg(path));
      break;
  }
}

void TPlotWindow::CopyBtnClick() {
  const QSize size(std::max(800, width()), std::max(500, height()));
  QGuiApplication::clipboard()->setImage(PictureImage(size));
}
