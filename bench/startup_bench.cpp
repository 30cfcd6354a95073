// Start-up of the program against a bare Qt window (an empty window of the
// same size and title) and against a window with the main window's widgets,
// texts and fonts and nothing computed. All are started in turn, in a private X server (Xvfb),
// from the moment the process is spawned to its first whole frame on screen,
// and the peak memory of each is read at that moment.
//
// The first frame is seen from outside, so the program is measured as users
// run it: a damage object on the root window reports every rectangle drawn on
// the screen, and the frame is complete once the drawn rectangles cover the
// whole of the first top-level window the process mapped.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartsPerRound = 5;
constexpr int kRounds = 9;
constexpr auto kFrameTimeout = std::chrono::seconds(20);

// Runs argv with the given environment, standard input from /dev/null and
// both outputs to `log`; extra descriptors are handed over by file actions.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log, int passFd = -1, int asFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, asFd);
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid, int signal = SIGKILL) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
}

// Peak resident set size of a live process, in KiB.
long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Start {
  double seconds = 0;
  long peakKiB = 0;
  int width = 0;
  int height = 0;
  std::string title;
};

// A private X server with a connection that watches what is drawn on it.
class Screen {
 public:
  ~Screen() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    // Given the time to remove its socket and lock file.
    Stop(server_, SIGTERM);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  std::string Open() {
    char folder[] = "/tmp/rootwise-startup.XXXXXX";
    if (mkdtemp(folder) == nullptr) return "no temporary folder";
    folder_ = folder;
    mkdir((folder_ + "/home").c_str(), 0700);
    mkdir((folder_ + "/runtime").c_str(), 0700);

    // The server picks a free display number and writes it to the pipe. It
    // ends by itself once its last client has gone, so a benchmark that is
    // killed leaves no server behind.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-terminate"},
                    BaseEnvironment(), folder_ + "/xvfb.log", fds[1], 3);
    close(fds[1]);
    if (server_ <= 0) {
      close(fds[0]);
      return "Xvfb did not start (scripts/install-deps installs it)";
    }
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (number.empty()) return "Xvfb gave no display number";
    display_ = ":" + number;

    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) return "no connection to " + display_;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) return "the X server has no DAMAGE extension";
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    free(xcb_damage_query_version_reply(
        connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_damage_create(connection_, xcb_generate_id(connection_), root_,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    Sync();
    atoms_.utf8 = Atom("UTF8_STRING");
    atoms_.name = Atom("_NET_WM_NAME");
    return {};
  }

  // Starts argv and waits for its first whole frame; empty on failure, with
  // the reason in `error`.
  std::optional<Start> Measure(const std::vector<std::string>& argv, std::string& error) {
    Sync();
    Drain();
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + display_);
    env.push_back("QT_QPA_PLATFORM=xcb");
    const std::string log = folder_ + "/program.log";
    truncate(log.c_str(), 0);

    const Clock::time_point begin = Clock::now();
    const pid_t pid = Spawn(argv, env, log);
    if (pid <= 0) {
      error = "cannot start " + argv[0];
      return std::nullopt;
    }
    std::optional<Start> start = WaitForFrame(begin, error);
    if (start) {
      start->peakKiB = PeakKiB(pid);
      start->title = Title(target_);
    }
    Stop(pid);
    if (!start) error += ReadTail(log);
    return start;
  }

 private:
  struct Window {
    xcb_rectangle_t rect{};
    bool overrideRedirect = false;
  };

  std::vector<std::string> BaseEnvironment() const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + folder_ + "/home",
            "XDG_RUNTIME_DIR=" + folder_ + "/runtime", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  }

  void Sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  void Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      Handle(event);
      free(event);
    }
    windows_.clear();
    target_ = XCB_NONE;
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
  }

  std::string Title(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atoms_.name, atoms_.utf8, 0, 1024), nullptr);
    std::string title;
    if (reply != nullptr)
      title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return title;
  }

  static std::string ReadTail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 2000) text.erase(0, text.size() - 2000);
    return text.empty() ? std::string() : "; its output: " + text;
  }

  // Returns true when the frame of the target window is complete.
  bool Handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
      if (e->parent == root_)
        windows_[e->window] = {{e->x, e->y, e->width, e->height}, e->override_redirect != 0};
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      if (auto it = windows_.find(e->window); it != windows_.end()) {
        const xcb_rectangle_t rect{e->x, e->y, e->width, e->height};
        const xcb_rectangle_t old = it->second.rect;
        it->second.rect = rect;
        // A window that moves or changes size needs a whole new frame.
        const bool moved = rect.x != old.x || rect.y != old.y || rect.width != old.width ||
                           rect.height != old.height;
        if (e->window == target_ && moved) Cover(rect);
      }
    } else if (type == XCB_MAP_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      auto it = windows_.find(e->window);
      if (target_ == XCB_NONE && it != windows_.end() && !it->second.overrideRedirect) {
        target_ = e->window;
        Cover(it->second.rect);
      }
    } else if (type == damageEvent_) {
      const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
      if (target_ != XCB_NONE) return Paint(e->area);
    }
    return false;
  }

  // Starts counting what is drawn over a window's place on the screen.
  void Cover(const xcb_rectangle_t& rect) {
    place_ = rect;
    drawn_.assign(static_cast<size_t>(rect.width) * rect.height, 0);
    left_ = drawn_.size();
  }

  bool Paint(const xcb_rectangle_t& area) {
    const int x0 = std::max<int>(area.x, place_.x), x1 = std::min<int>(area.x + area.width, place_.x + place_.width);
    const int y0 = std::max<int>(area.y, place_.y), y1 = std::min<int>(area.y + area.height, place_.y + place_.height);
    for (int y = y0; y < y1 && x0 < x1; ++y) {
      uint8_t* from = drawn_.data() + static_cast<size_t>(y - place_.y) * place_.width + (x0 - place_.x);
      left_ -= static_cast<size_t>(std::count(from, from + (x1 - x0), uint8_t{0}));
      std::memset(from, 1, static_cast<size_t>(x1 - x0));
    }
    return target_ != XCB_NONE && left_ == 0 && !drawn_.empty();
  }

  std::optional<Start> WaitForFrame(Clock::time_point begin, std::string& error) {
    const int fd = xcb_get_file_descriptor(connection_);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool done = Handle(event);
        free(event);
        if (done) {
          Start start;
          start.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
          start.width = place_.width;
          start.height = place_.height;
          return start;
        }
      }
      if (xcb_connection_has_error(connection_)) {
        error = "the connection to the X server broke";
        return std::nullopt;
      }
      const auto left = kFrameTimeout - (Clock::now() - begin);
      if (left <= Clock::duration::zero()) {
        error = target_ == XCB_NONE ? "no window was mapped" : "the window was never drawn whole";
        return std::nullopt;
      }
      pollfd watch{fd, POLLIN, 0};
      poll(&watch, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
    }
  }

  std::string folder_;
  std::string display_;
  pid_t server_ = -1;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  uint8_t damageEvent_ = 0;
  struct {
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t name = XCB_NONE;
  } atoms_;
  std::map<xcb_window_t, Window> windows_;
  xcb_window_t target_ = XCB_NONE;
  xcb_rectangle_t place_{};
  std::vector<uint8_t> drawn_;
  size_t left_ = 0;
};

// The program, the bare window, the bare window with one line of text, and
// the window with the program's widgets.
enum Which { kRootwise = 0, kBare = 1, kBareWithText = 2, kWidgets = 3 };
constexpr int kPrograms = 4;

// Starts the programs in rounds, one start of each, with the first of a round
// turning from round to round, so that all see the same machine; each
// benchmark takes the starts of its program in the order they were made.
class AlternatingStarts {
 public:
  std::string Open() {
    if (std::string error = screen_.Open(); !error.empty()) return error;
    // The shape of the bare window is taken from the program's own, and a
    // first start of each warms the caches.
    std::string error;
    std::optional<Start> first = screen_.Measure({ROOTWISE_EXECUTABLE}, error);
    if (!first) return "the program's first start failed: " + error;
    shape_ = *first;
    for (Which which : {kBare, kBareWithText, kWidgets})
      if (!screen_.Measure(Command(which), error)) return "a floor window's first start failed: " + error;
    return {};
  }

  std::optional<Start> Next(Which which, std::string& error) {
    if (queue_[which].empty() && !RunRound(error)) return std::nullopt;
    Start start = queue_[which].front();
    queue_[which].pop_front();
    return start;
  }

 private:
  std::vector<std::string> BareCommand() const {
    return {ROOTWISE_BARE_WINDOW, std::to_string(shape_.width), std::to_string(shape_.height), shape_.title};
  }

  std::vector<std::string> Command(Which which) const {
    if (which == kRootwise) return {ROOTWISE_EXECUTABLE};
    if (which == kWidgets) return {ROOTWISE_WIDGETS_WINDOW, shape_.title};
    std::vector<std::string> command = BareCommand();
    if (which == kBareWithText) command.push_back("Number of variables");
    return command;
  }

  bool RunRound(std::string& error) {
    const int first = rounds_++ % kPrograms;
    for (int i = 0; i < kPrograms; ++i) {
      const Which which = static_cast<Which>((first + i) % kPrograms);
      std::optional<Start> start = screen_.Measure(Command(which), error);
      if (!start) return false;
      if (start->width != shape_.width || start->height != shape_.height || start->title != shape_.title) {
        error = "the windows differ in size or title";
        return false;
      }
      queue_[which].push_back(*start);
    }
    return true;
  }

  Screen screen_;
  Start shape_;
  std::deque<Start> queue_[kPrograms];
  int rounds_ = 0;
};

std::unique_ptr<AlternatingStarts> starts;
std::string openError;

void MeasureStarts(benchmark::State& state, Which which) {
  if (!openError.empty()) {
    state.SkipWithError(openError.c_str());
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    std::string error;
    const std::optional<Start> start = starts->Next(which, error);
    if (!start) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(start->seconds);
    peak += static_cast<double>(start->peakKiB) * 1024.0;
  }
  state.counters["peak_RSS"] =
      benchmark::Counter(peak, benchmark::Counter::kAvgIterations, benchmark::Counter::kIs1024);
}

void BM_StartupRootwise(benchmark::State& state) { MeasureStarts(state, kRootwise); }
void BM_StartupBareWindow(benchmark::State& state) { MeasureStarts(state, kBare); }
void BM_StartupBareWindowWithText(benchmark::State& state) { MeasureStarts(state, kBareWithText); }
void BM_StartupWidgetsWindow(benchmark::State& state) { MeasureStarts(state, kWidgets); }
// A start now and then is slowed by the rest of the machine: the median of
// several short means is compared.
void Starts(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(kStartsPerRound)->Repetitions(kRounds)->ReportAggregatesOnly(true);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_StartupRootwise)->Apply(Starts);
BENCHMARK(BM_StartupBareWindow)->Apply(Starts);
BENCHMARK(BM_StartupBareWindowWithText)->Apply(Starts);
BENCHMARK(BM_StartupWidgetsWindow)->Apply(Starts);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  starts = std::make_unique<AlternatingStarts>();
  openError = starts->Open();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // What the program adds to its own widgets: the goal of start-up.
  reporter.PrintRatio("start-up to the first frame: rootwise / window with the same widgets (target: at most 1.1)",
                      "BM_StartupRootwise", "BM_StartupWidgetsWindow");
  reporter.PrintRatio("start-up to the first frame: rootwise / bare window", "BM_StartupRootwise",
                      "BM_StartupBareWindow");
  // What the first text of any window costs: the font configuration, the
  // font database and the first glyphs. It leaves the rest of the program
  // what remains below the goal.
  reporter.PrintRatio("start-up: bare window with one line of text / bare window (the floor of any window with text)",
                      "BM_StartupBareWindowWithText", "BM_StartupBareWindow");
  reporter.PrintCounterRatio("peak memory: rootwise / bare window (target: at most 1.3)", "peak_RSS",
                             "BM_StartupRootwise", "BM_StartupBareWindow");
  starts.reset();
  benchmark::Shutdown();
  return 0;
}
