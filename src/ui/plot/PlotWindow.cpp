#include "ui/plot/PlotWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSvgGenerator>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "plane/Curves.h"
#include "plane/Plane.h"
#include "rtl/FloatErrors.h"
#include "rtl/NumberText.h"
#include "ui/PixelFonts.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotPalette.h"
#include "ui_PlotWindow.h"

namespace {

// The plane the picture opens on: the default rectangle, exact in binary.
constexpr plot::ViewRect kDefaultRect{-4, 4, -4, 4};

// A drag or a wheel turn asks for a new map once it pauses.
constexpr int kMapDelayMs = 40;

constexpr QSize kDefaultPngSize{1600, 1000};

// Six significant digits; beyond a double's range, in the trace's
// scientific form ("1E4000", "-2.5E-4000") from the extended value itself.
QString Number(long double value) {
  const long double magnitude = std::fabs(value);
  if (!std::isfinite(value) || magnitude == 0 || (magnitude > 1e-300L && magnitude < 1e300L))
    return std::isfinite(value) ? QString::number(static_cast<double>(value), 'g', 6)
                                : QString::fromStdString(rtl::FormatFixed(value, 3));
  char digits[18];
  int exponent = rtl::DecimalDigits18(value, digits);
  // Half away from zero at the sixth digit of the 18-digit form, as the trace rounds.
  int kept[6];
  for (int k = 0; k < 6; ++k) kept[k] = digits[k] - '0';
  if (digits[6] >= '5') {
    int k = 5;
    for (; k >= 0 && kept[k] == 9; --k) kept[k] = 0;
    if (k < 0) {
      kept[0] = 1;
      ++exponent;
    } else {
      ++kept[k];
    }
  }
  int last = 5;
  while (last > 0 && kept[last] == 0) --last;
  QString text = value < 0 ? QStringLiteral("-") : QString();
  text += QChar(u'0' + kept[0]);
  if (last > 0) text += QLatin1Char('.');
  for (int k = 1; k <= last; ++k) text += QChar(u'0' + kept[k]);
  const QString e = QString::number(std::abs(exponent)).rightJustified(3, QLatin1Char('0'));
  return text + QStringLiteral("E") + (exponent < 0 ? QStringLiteral("-") : QString()) + e;
}

QString TraceRow(const std::vector<long double>& values) {
  QString row;
  for (const long double v : values) row += QString::fromStdString(rtl::FormatTrace(v));
  return row;
}

QString Letters(int n) {
  QString letters;
  for (int j = 0; j < n; ++j) {
    if (j > 0) letters += QLatin1Char(',');
    letters += QLatin1Char(kVariableLetters[j]);
  }
  return letters;
}

}  // namespace

TPlotWindow::TPlotWindow(Services& services, const CaseInputs& inputs, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), published_(inputs), ui(std::make_unique<Ui::TPlotWindow>()) {
  ui->setupUi(this);
  Canvas = ui->Canvas;
  Legend = ui->Legend;
  Convergence = ui->Convergence;
  HAxisBox = ui->HAxisBox;
  VAxisBox = ui->VAxisBox;
  BasinsBox = ui->BasinsBox;
  CurvesBox = ui->CurvesBox;
  DetBox = ui->DetBox;
  RootsBox = ui->RootsBox;
  PathBox = ui->PathBox;
  FitBtn = ui->FitBtn;
  ExportBtn = ui->ExportBtn;
  CopyBtn = ui->CopyBtn;
  StepModeBox = ui->StepModeBox;
  BackBtn = ui->BackBtn;
  StepLbl = ui->StepLbl;
  NextBtn = ui->NextBtn;
  StepPanel = ui->StepPanel;
  StatusLbl = ui->StatusLbl;

  QFont mono(QStringLiteral("Liberation Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  StepPanel->setFont(mono);
  StepPanel->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(34, QLatin1Char('0'))));
  StepLbl->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("Iteration 10000 of 10000")));
  StepLbl->setAlignment(Qt::AlignCenter);
  Convergence->setMinimumHeight(170);

  Canvas->SetScene(&scene_);
  Legend->SetScene(&scene_);
  Convergence->SetScene(&scene_);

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

  for (QCheckBox* box : {BasinsBox, CurvesBox, DetBox, RootsBox, PathBox})
    connect(box, &QCheckBox::toggled, this, [this] {
      scene_.layers = {BasinsBox->isChecked(), CurvesBox->isChecked(), DetBox->isChecked(),
                       RootsBox->isChecked(), PathBox->isChecked()};
      RepaintAll();
    });
  connect(HAxisBox, &QComboBox::activated, this, &TPlotWindow::OnAxesChanged);
  connect(VAxisBox, &QComboBox::activated, this, &TPlotWindow::OnAxesChanged);
  connect(FitBtn, &QPushButton::clicked, this, &TPlotWindow::FitBtnClick);
  connect(ExportBtn, &QPushButton::clicked, this, &TPlotWindow::ExportBtnClick);
  connect(CopyBtn, &QPushButton::clicked, this, &TPlotWindow::CopyBtnClick);
  connect(BackBtn, &QPushButton::clicked, this, &TPlotWindow::BackBtnClick);
  connect(NextBtn, &QPushButton::clicked, this, &TPlotWindow::NextBtnClick);
  connect(StepModeBox, &QCheckBox::clicked, this, &TPlotWindow::StepModeBoxClick);
  connect(Canvas, &plot::TPlaneCanvas::StartPicked, this, &TPlotWindow::PickStart);
  connect(Canvas, &plot::TPlaneCanvas::ViewChanged, this, &TPlotWindow::OnViewChanged);
  connect(Canvas, &plot::TPlaneCanvas::PointerAt, this, &TPlotWindow::ShowPointer);
  connect(Canvas, &plot::TPlaneCanvas::PointerLeft, this, [this] { StatusLbl->clear(); });
  connect(Canvas, &plot::TPlaneCanvas::ZoomLimitReached, this, [this](bool zoomingIn) {
    StatusLbl->setText(zoomingIn ? QStringLiteral("Zoomed in as far as it goes: closer, the coordinates have no more digits")
                                 : QStringLiteral("Zoomed out as far as it goes: wider, the picture's numbers overflow"));
  });
  connect(Canvas, &plot::TPlaneCanvas::FitRequested, this, &TPlotWindow::FitBtnClick);
  connect(Canvas, &plot::TPlaneCanvas::StepKey, this, &TPlotWindow::OnStepKey);
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, &TPlotWindow::CopyBtnClick);
  auto* closing = new QShortcut(QKeySequence::Close, this);
  connect(closing, &QShortcut::activated, this, &QWidget::close);

  Refresh();
  Canvas->setFocus();
}

TPlotWindow::~TPlotWindow() {
  for (RecordJob& job : recordJobs_) job.control->stopRequested = true;
  for (RecordJob& job : recordJobs_) job.done.wait();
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
  slice.uAxis = HAxisBox->currentIndex() + 1;
  slice.vAxis = VAxisBox->currentIndex() + 1;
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
  for (RecordJob& job : recordJobs_) job.control->stopRequested = true;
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
    const int h = std::min(HAxisBox->currentIndex(), n - 1), v = std::min(VAxisBox->currentIndex(), n - 1);
    HAxisBox->clear();
    VAxisBox->clear();
    for (int j = 0; j < n; ++j) {
      HAxisBox->addItem(QString(QLatin1Char(kVariableLetters[j])));
      VAxisBox->addItem(QString(QLatin1Char(kVariableLetters[j])));
    }
    HAxisBox->setCurrentIndex(n >= 3 && h >= 0 && h != v ? h : 0);
    VAxisBox->setCurrentIndex(n >= 3 && v >= 0 && h != v ? v : std::min(1, n - 1));
    HAxisBox->setEnabled(n >= 3);
    DetBox->setEnabled(n >= 2);
    VAxisBox->setEnabled(n >= 3);
    VAxisBox->setVisible(n >= 2);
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
  for (RecordJob& job : recordJobs_) job.control->stopRequested = true;
  std::erase_if(recordJobs_, [](RecordJob& job) {
    return job.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  const std::uint64_t generation = ++recordGeneration_;
  recordsCurrent_ = false;
  auto control = std::make_shared<SolveControl>();
  const Inputs job = in;
  recordJobs_.push_back({control, std::async(std::launch::async, [this, job, control, generation] {
                           auto records = std::make_shared<IterationRecords>(plane::RecordSnapshotIterations(
                               job.system, job.start, job.maxIter, job.tol, control.get()));
                           if (control->stopRequested) return;
                           QMetaObject::invokeMethod(
                               this, [this, generation, records] { OnRecords(generation, std::move(*records)); },
                               Qt::QueuedConnection);
                         })});
  // A start that cycles under a huge limit takes a while: say so meanwhile.
  QTimer::singleShot(200, this, [this, generation] {
    if (generation == recordGeneration_ && !recordsCurrent_) StepLbl->setText(QStringLiteral("Solving..."));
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
  if (HAxisBox->currentIndex() == VAxisBox->currentIndex()) {
    // The same variable twice: the other box takes the next variable.
    QComboBox* other = sender() == HAxisBox ? VAxisBox : HAxisBox;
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
    Canvas->ShowRect(kDefaultRect, true);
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
  Canvas->ShowRect(plot::FitRect(points, 0.08, 0, 1), false);
}

void TPlotWindow::OnViewChanged() {
  UpdateCurves();
  mapTimer_.start();
  RepaintAll();
}

void TPlotWindow::StartMap() {
  mapTimer_.stop();
  if (!inputs_) return;
  const QRectF area = Canvas->Area();
  const double ratio = Canvas->devicePixelRatioF();
  plane::BasinRequest request;
  request.system = inputs_->system;
  request.slice = Slice();
  const plot::ViewRect& r = Canvas->View().Rect();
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
    Canvas->update();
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
  const plot::ViewRect& r = Canvas->View().Rect();
  const plane::PlaneRect rect{r.xmin, r.xmax, r.ymin, r.ymax};
  // A third of a pixel: smooth at every zoom.
  const double flatness = std::min(Canvas->View().PixelWidth(), Canvas->View().PixelHeight()) / 3;
  const QuadraticSnapshot& system = inputs_->system;
  if (system.n == 1) {
    scene_.parabola = plane::ParabolaOf(system);
    scene_.curves.push_back(plane::ParabolaPolylines(*scene_.parabola, rect, flatness));
  } else {
    const plane::PlaneSlice slice = Slice();
    for (int i = 1; i <= system.n; ++i)
      scene_.curves.push_back(plane::ConicPolylines(plane::SliceConic(system, slice, i), rect, flatness));
    scene_.detCurve = plane::DetJCurve(plane::DetJCoefficients(system, slice), rect, flatness).polylines;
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
      QStringList coordinates;
      for (int j = 1; j <= scene_.n; ++j) coordinates << QString::fromStdString(rtl::FormatPrecision(X[j], decimals));
      const int number = k < scene_.rootNumbers.size() ? scene_.rootNumbers[k] : static_cast<int>(k) + 1;
      scene_.roots.push_back({number,
                              {static_cast<double>(X[u]), scene_.n == 1 ? 0.0 : static_cast<double>(X[v])},
                              QStringLiteral("(%1)").arg(coordinates.join(QStringLiteral(", ")))});
    }
  } else if (scene_.parabola && scene_.parabola->rootCount > 0) {
    // Before the map has found them: the quadratic formula's roots.
    for (int k = 0; k < scene_.parabola->rootCount; ++k)
      scene_.roots.push_back({k + 1, {static_cast<double>(scene_.parabola->roots[k]), 0},
                              QStringLiteral("(%1)").arg(QString::fromStdString(
                                  rtl::FormatPrecision(scene_.parabola->roots[k], decimals)))});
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
  const bool on = StepModeBox->isChecked();
  stepIndex_ = std::clamp(stepIndex_, 0, std::max(0, r.Count()));
  scene_.step = on ? stepIndex_ : -1;
  BackBtn->setEnabled(on && stepIndex_ > 0);
  NextBtn->setEnabled(on && stepIndex_ < r.Count());
  const int n = std::max(1, r.N());
  QStringList lines;
  if (!on) {
    StepLbl->setText(r.iterations == 1 ? QStringLiteral("1 iteration")
                                       : QStringLiteral("%1 iterations").arg(r.iterations));
  } else if (stepIndex_ == 0) {
    StepLbl->setText(QStringLiteral("Start"));
  } else {
    StepLbl->setText(QStringLiteral("Iteration %1 of %2").arg(stepIndex_).arg(r.Count()));
  }
  auto vectorRow = [&](auto entry) {
    std::vector<long double> values;
    for (int j = 1; j <= n; ++j) values.push_back(entry(j));
    return TraceRow(values);
  };
  if (on && stepIndex_ >= 1 && stepIndex_ <= r.Count()) {
    const int k = stepIndex_ - 1;
    lines << QStringLiteral("Iteration %1").arg(stepIndex_) << QStringLiteral("Current trial %1").arg(Letters(n))
          << vectorRow([&](int j) { return r.X(k, j); });
    if (r.Reached(k) != RecordPart::TrialPoint) {
      lines << QStringLiteral("Residuals") << vectorRow([&](int j) { return r.F(k, j); });
      lines << QStringLiteral("Jacobian");
      for (int i = 1; i <= n; ++i) lines << vectorRow([&](int j) { return r.J(k, i, j); });
    }
    if (r.Reached(k) == RecordPart::Stepped) {
      lines << QStringLiteral("Inverse Jacobian");
      for (int i = 1; i <= n; ++i) lines << vectorRow([&](int j) { return r.Jinv(k, i, j); });
      lines << QStringLiteral("Step") << vectorRow([&](int j) { return r.dX(k, j); });
    }
    if (k < static_cast<int>(scene_.figures.size())) {
      const ConvergenceFigure& f = scene_.figures[k];
      lines << QString();
      if (f.hasResidual) lines << QStringLiteral("max |F_i| = %1").arg(Number(f.residualMax));
      if (f.hasStep) lines << QStringLiteral("step length = %1").arg(Number(f.stepLength));
      if (f.hasOrder) lines << QStringLiteral("observed order = %1").arg(Number(f.order));
    }
    if (k == r.Count() - 1) {
      switch (r.outcome) {
        case SolveOutcome::Solved:
          lines << QStringLiteral("Solved in %1 iterations").arg(r.iterations);
          break;
        case SolveOutcome::LimitReached:
          lines << QStringLiteral("Limit of %1 iterations reached").arg(r.iterations);
          break;
        case SolveOutcome::Singular:
          lines << QStringLiteral("The Jacobian cannot be inverted");
          break;
        case SolveOutcome::FloatError:
          lines << QStringLiteral("A floating-point error ends the solve");
          break;
        case SolveOutcome::LineSearchFailed:
          lines << QStringLiteral("The line search accepts no step");
          break;
        case SolveOutcome::BroydenVanished:
          lines << QStringLiteral("Broyden's update has a vanishing denominator");
          break;
        case SolveOutcome::Stopped:
          break;
      }
    }
  } else if (!on && r.N() > 0) {
    // Outside the step mode: how the solve from the start ends.
    QStringList point;
    for (int j = 1; j <= n; ++j)
      point << QString::fromStdString(rtl::FormatPrecision(r.finalX[j], SolutionDecimals(scene_.tolerance)));
    const QString at = QStringLiteral("(%1)").arg(point.join(QStringLiteral(", ")));
    switch (r.outcome) {
      case SolveOutcome::Solved:
        lines << QStringLiteral("From the start: solved in %1 iterations,").arg(r.iterations)
              << QStringLiteral("at %1").arg(at);
        break;
      case SolveOutcome::LimitReached:
        lines << QStringLiteral("From the start: the limit of %1").arg(r.iterations)
              << QStringLiteral("iterations runs out, at %1").arg(at);
        break;
      case SolveOutcome::Singular:
        lines << QStringLiteral("From the start: the Jacobian cannot be")
              << QStringLiteral("inverted in iteration %1").arg(r.iterations);
        break;
      case SolveOutcome::FloatError:
        lines << QStringLiteral("From the start: a floating-point error")
              << QStringLiteral("in iteration %1").arg(r.iterations);
        break;
      case SolveOutcome::LineSearchFailed:
        lines << QStringLiteral("From the start: the line search accepts")
              << QStringLiteral("no step in iteration %1").arg(r.iterations);
        break;
      case SolveOutcome::BroydenVanished:
        lines << QStringLiteral("From the start: Broyden's denominator")
              << QStringLiteral("vanishes in iteration %1").arg(r.iterations);
        break;
      case SolveOutcome::Stopped:
        break;
    }
    lines << QStringLiteral("Step mode walks the iterations.");
  } else if (on) {
    lines << QStringLiteral("Start") << QStringLiteral("Current trial %1").arg(Letters(n))
          << (r.Count() > 0 ? vectorRow([&](int j) { return r.X(0, j); }) : QString());
  }
  if (r.capped) lines << QStringLiteral("(the first %1 iterations are recorded)").arg(kRecordCap);
  StepPanel->setPlainText(lines.join(QLatin1Char('\n')));

}

void TPlotWindow::StepModeBoxClick() {
  if (StepModeBox->isChecked()) stepIndex_ = 0;
  UpdateStep();
  RepaintAll();
}

void TPlotWindow::BackBtnClick() { SetStep(stepIndex_ - 1); }
void TPlotWindow::NextBtnClick() { SetStep(stepIndex_ + 1); }

void TPlotWindow::OnStepKey(int key) {
  if (key == Qt::Key_Escape) {
    StepModeBox->setChecked(false);
    StepModeBoxClick();
    return;
  }
  if (!StepModeBox->isChecked()) {
    StepModeBox->setChecked(true);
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
    const QRectF area = Canvas->Area();
    Canvas->ShowRect(plot::FitRect(points, 0.12, area.width() / area.height(), 0.5), true);
  }
  OnViewChanged();
}

void TPlotWindow::PickStart(double u, double v) {
  // Each axis variable gets the value under the pointer, rounded to the
  // pixel; the case published with the new start brings the path back here.
  const plot::PlaneView& view = Canvas->View();
  StartPointChange change;
  change.coordinate[scene_.slice.uAxis - 1] = plot::RoundToPixel(u, view.PixelWidth());
  if (scene_.n >= 2) change.coordinate[scene_.slice.vAxis - 1] = plot::RoundToPixel(v, view.PixelHeight());
  emit StartPointRequested(change);
  scene_.crosshair.reset();
}

void TPlotWindow::ShowPointer(double u, double v) {
  if (!inputs_) return;
  const int n = scene_.n;
  // The point a click here would set.
  u = plot::RoundToPixel(u, Canvas->View().PixelWidth());
  v = plot::RoundToPixel(v, Canvas->View().PixelHeight());
  QStringList parts;
  parts << (n == 1 ? QStringLiteral("X = %1").arg(Number(u))
                   : QStringLiteral("%1 = %2  %3 = %4").arg(scene_.uName, Number(u), scene_.vName, Number(v)));
  const TVector X = plane::SlicePoint(scene_.slice, u, v);
  try {
    rtl::ClearFloatErrors();
    TVector F;
    TMatrix J;
    EvaluateSnapshot(inputs_->system, X, F, J);
    const plane::DetCoefficients det = plane::DetJCoefficients(inputs_->system, scene_.slice);
    const long double d = n == 1 ? det.B * X[1] + det.D
                                 : det.A * X[scene_.slice.uAxis] * X[scene_.slice.vAxis] +
                                       det.B * X[scene_.slice.uAxis] + det.C * X[scene_.slice.vAxis] + det.D;
    rtl::CheckFloatErrors();
    for (int i = 1; i <= n; ++i) parts << QStringLiteral("f%1 = %2").arg(i).arg(Number(F[i]));
    parts << QStringLiteral("det J = %1").arg(Number(d));
  } catch (const rtl::FloatError& error) {
    parts << QString::fromUtf8(error.what());
  }
  // What Solve does from the point named, not from its map cell's centre.
  const int limit = plane::BasinLimit(inputs_->maxIter);
  const QuietResult result = QuietSolve(inputs_->system, X, limit, inputs_->tol);
  QString from;
  switch (result.outcome) {
    case SolveOutcome::Solved: {
      const std::optional<TVector> root = plane::PolishEndPoint(inputs_->system, result.X);
      std::size_t k = 0;
      while (root && k < knownRoots_.size() && !plane::SameRoot(n, knownRoots_[k], *root, plane::kPolishTolerance))
        ++k;
      from = !root ? QStringLiteral("from here: solved in %1 iterations, not near a root").arg(result.iterations)
             : k < knownRoots_.size()
                 ? QStringLiteral("from here: root %1 in %2 iterations").arg(k + 1).arg(result.iterations)
                 : QStringLiteral("from here: solved in %1 iterations").arg(result.iterations);
      break;
    }
    case SolveOutcome::LimitReached:
    case SolveOutcome::Stopped:
      from = QStringLiteral("from here: the limit of %1 iterations runs out").arg(limit);
      if (inputs_->maxIter > plane::kBasinIterationCap)
        from += QStringLiteral(" (the map stops at %1)").arg(plane::kBasinIterationCap);
      break;
    case SolveOutcome::Singular:
      from = QStringLiteral("from here: singular Jacobian in iteration %1").arg(result.iterations);
      break;
    case SolveOutcome::FloatError:
      from = QStringLiteral("from here: floating-point error in iteration %1").arg(result.iterations);
      break;
    case SolveOutcome::LineSearchFailed:
      from = QStringLiteral("from here: line search failed in iteration %1").arg(result.iterations);
      break;
    case SolveOutcome::BroydenVanished:
      from = QStringLiteral("from here: Broyden denominator vanished in iteration %1").arg(result.iterations);
      break;
  }
  parts << from;
  StatusLbl->setText(parts.join(QStringLiteral("   ")));
}

void TPlotWindow::RepaintAll() {
  Legend->FitHeight();
  Canvas->update();
  Legend->update();
  Convergence->update();
}

QStringList TPlotWindow::Caption() const {
  QStringList caption;
  for (const std::string& line : published_.caption) caption << QString::fromStdString(line);
  return caption;
}

QImage TPlotWindow::PictureImage(QSize size) const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  plot::PaintPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), scene_, Canvas->View().Rect(), Caption(),
                     palette(), font());
  return image;
}

bool TPlotWindow::SavePicture(const QString& path, QSize pngSize) const {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QStringLiteral("png")) return PictureImage(pngSize).save(path, "PNG");
  const QSize size = kDefaultPngSize;
  if (suffix == QStringLiteral("svg")) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(windowTitle());
    svg.setDescription(Caption().join(QLatin1Char('\n')));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    plot::PaintPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), scene_, Canvas->View().Rect(), Caption(),
                       palette(), font());
    painter.end();
  } else if (suffix == QStringLiteral("pdf")) {
    QPdfWriter pdf(path);
    pdf.setTitle(windowTitle());
    pdf.setCreator(QStringLiteral("Rootwise"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setResolution(96);
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    plot::PaintPicture(painter, QRectF(QPointF(0, 0), QSizeF(page.size())), scene_, Canvas->View().Rect(),
                       Caption(), palette(), font());
    painter.end();
  } else {
    return false;
  }
  return QFileInfo(path).size() > 0;
}

void TPlotWindow::ExportBtnClick() {
  Services& services = services_;
  if (!services.ExecuteSave(ExportDialog)) return;
  const QString path = ExportDialog.FileName;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QStringLiteral("png") && suffix != QStringLiteral("svg") && suffix != QStringLiteral("pdf")) {
    services.ShowMessage(QStringLiteral("Save the picture as .png, .svg or .pdf, not %1").arg(path));
    return;
  }
  QSize size = kDefaultPngSize;
  if (suffix == QStringLiteral("png")) {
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
  if (!SavePicture(path, size)) services.ShowMessage(QStringLiteral("Unable to write to %1").arg(path));
}

void TPlotWindow::CopyBtnClick() {
  const QSize size(std::max(800, width()), std::max(500, height()));
  QGuiApplication::clipboard()->setImage(PictureImage(size));
}
