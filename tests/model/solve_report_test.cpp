/*
 * Runs whole solves from the texts of the input boxes and checks the lines written to the memo,
 * the messages shown and the errors thrown. SolveAndReport returns when the report is complete,
 * while a SolveRun is driven by hand: Serve is called until it returns true, bringing over what
 * the worker has produced. A randomised test holds the worker's report against one built on the
 * calling thread with NewtonMulti. The coefficients are global, so the fixture refills them before
 * each test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/NumberText.h"
#include "rtl/FloatErrors.h"
#include "support/CoreFakes.h"

namespace {

using Lines = std::vector<std::string>;

// The default system is the circle x^2 + y^2 = 4 and the parabola y = x^2 - 1, with a root near
// (1.5175, 1.3028). Rows 3 and 4 repeat row 1 and count only when a test asks for more than two
// variables.
class SolveReport : public testing::Test {
 protected:
  void SetUp() override {
    ClearModel();
    NbrVars = 2;
    SetRow(1, {1, 0, 1, 0, 1, 0, 1, 0, -4});
    SetRow(2, {1, 0, 0, -1, 1, 0, 1, 0, -1});
    SetRow(3, {1, 0, 1, 0, 1, 0, 1, 0, -4});
    SetRow(4, {1, 0, 1, 0, 1, 0, 1, 0, -4});
  }
  void TearDown() override { ClearModel(); }

  static void SetRow(int i, std::initializer_list<long double> values) {
    long double row[kCoeffColumns] = {};
    int k = 0;
    for (long double v : values) row[k++] = v;
    SetModelRow(i, row);
  }

  // The boxes as they stand at start, with some changed.
  struct Boxes {
    // Must agree with NbrVars, which Report sets from it before solving.
    int n = 2;
    std::string x = "1.0", y = "2.0", z = "1.0", w = "2.0";
    std::string maxIter = "10", tol = "0.0001";
    bool trace = false;
  };

  // Empties the memo first, so the returned copy holds this run alone. Recorded messages are not
  // cleared and add up over the calls of one test.
  Lines Report(const Boxes& b) {
    NbrVars = b.n;
    memo.Clear();
    SolveAndReport({b.n, {b.x, b.y, b.z, b.w}, b.maxIter, b.tol, b.trace}, memo);
    return memo.lines;
  }

  RecordedLines memo;
  RecordedMessages messages;
};

const std::string kRule = "-----------------------------";

TEST_F(SolveReport, DefaultCase) {
  EXPECT_EQ(Report({}), (Lines{kRule, "Solved in 5 iterations", "SOLUTION", "  X = 1.5175  Y = 1.3028"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SolveReport, TraceStandsBetweenTheRuleAndTheOutcome) {
  Boxes b;
  b.trace = true;
  const Lines lines = Report(b);
  // The rule, 15 trace lines for each of 5 iterations, then the outcome, SOLUTION and the point:
  // 79 lines. Iteration k has its heading at index 15(k - 1) + 2, so iteration 5 is at 62 and the
  // outcome follows at 76.
  ASSERT_EQ(lines.size(), 1 + 5 * 15 + 3u);
  EXPECT_EQ(lines[0], kRule);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Iteration 1");
  EXPECT_EQ(lines[62], "Iteration 5");
  EXPECT_EQ(lines[76], "Solved in 5 iterations");
}

TEST_F(SolveReport, OutcomesOfTheInputBoxes) {
  struct Case {
    const char* what;
    Boxes boxes;
    Lines tail;  // what follows the rule
  };
  auto with = [](auto change) {
    Boxes b;
    change(b);
    return b;
  };
  // An unsolved run of fewer than two iterations gets this wording, so limits of 1 and 0 end here
  // as well, without a message being shown.
  const std::string singular = "Singular matrix prevents finding solution";
  for (const Case& c : {
           // Tolerances are met by the residual an iteration starts from, and its step is still
           // made. With tolerance 100 the start residuals (1, -2) already pass, yet the point
           // shown is one step on: the step solves 2a + 4b = 1 and 2a - b = -2, so a = -0.7, b =
           // 0.6 and (1, 2) moves to (1.7, 1.4).
           Case{"limit 2", with([](Boxes& b) { b.maxIter = "2"; }),
                {"Residual tolerance not met in 2 iterations", "SOLUTION", "  X = 1.5280  Y = 1.3053"}},
           Case{"limit 1", with([](Boxes& b) { b.maxIter = "1"; }), {singular}},
           Case{"limit with a trailing blank reads as 0", with([](Boxes& b) { b.maxIter = "10 "; }), {singular}},
           Case{"limit that is no number", with([](Boxes& b) { b.maxIter = "ten"; }), {singular}},
           Case{"tolerance 0.5", with([](Boxes& b) { b.tol = "0.5"; }),
                {"Solved in 3 iterations", "SOLUTION", "  X = 2  Y = 1"}},
           Case{"tolerance 100", with([](Boxes& b) { b.tol = "100"; }),
                {"Solved in 1 iterations", "SOLUTION", "  X = 1.70  Y = 1.40"}},
           Case{"tolerance 1e-25", with([](Boxes& b) { b.tol = "1e-25"; }),
                {"Solved in 6 iterations", "SOLUTION", "  X = 1.52  Y = 1.30"}},
           Case{"tolerance that is no number", with([](Boxes& b) { b.tol = "abc"; }),
                {"Solved in 5 iterations", "SOLUTION", "  X = 1.5175  Y = 1.3028"}},
           Case{"negative tolerance", with([](Boxes& b) { b.tol = "-1"; }),
                {"Residual tolerance not met in 10 iterations", "SOLUTION", "  X = 1.52  Y = 1.30"}},
           Case{"start values that are no number", with([](Boxes& b) { b.x = "?"; b.y = ""; }),
                {"Solved in 5 iterations", "SOLUTION", "  X = 1.5175  Y = 1.3028"}},
           Case{"start values with blanks around", with([](Boxes& b) { b.x = " 1.0 "; b.y = "  2"; }),
                {"Solved in 5 iterations", "SOLUTION", "  X = 1.5175  Y = 1.3028"}},
           Case{"hidden boxes take no part", with([](Boxes& b) { b.z = "99"; b.w = "x"; }),
                {"Solved in 5 iterations", "SOLUTION", "  X = 1.5175  Y = 1.3028"}},
           Case{"one variable: x^2 - 4 = 0 from 1", with([](Boxes& b) { b.n = 1; }),
                {"Solved in 5 iterations", "SOLUTION", "  X = 2.0000"}},
       }) {
    // One unknown needs its own equation 1. SetUp puts the default rows back below, or the cases
    // after this one would solve the wrong system.
    if (c.boxes.n == 1) SetRow(1, {1, 0, 0, 0, 0, 0, 0, 0, -4});
    const Lines lines = Report(c.boxes);
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines[0], kRule) << c.what;
    // Takes only as many lines as the case lists. The min keeps the range inside a report that
    // came out shorter, which then fails the comparison instead of reading past the end.
    const Lines tail(lines.begin() + 1, lines.begin() + std::min(lines.size(), c.tail.size() + 1));
    EXPECT_EQ(tail, c.tail) << c.what;
    if (c.boxes.n == 1) SetUp();
    EXPECT_TRUE(messages.shown.empty()) << c.what;
  }
}

// Each equation holds a single variable, so the Jacobian is diagonal and the unknowns converge
// independently. X and Y start on their roots 1 and 2, while Z goes from 1 to 3 and W from 2 to 4.
TEST_F(SolveReport, FourVariables) {
  SetRow(1, {1, 0, 0, 0, 0, 0, 0, 0, -1});
  SetRow(2, {0, 0, 1, 0, 0, 0, 0, 0, -4});
  SetRow(3, {0, 0, 0, 0, 1, 0, 0, 0, -9});
  SetRow(4, {0, 0, 0, 0, 0, 0, 1, 0, -16});
  Boxes b;
  b.n = 4;
  const Lines lines = Report(b);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].rfind("Solved in ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[3], "  X = 1.0000  Y = 2.0000  Z = 3.0000  W = 4.0000");
}

TEST_F(SolveReport, DefaultRowsThreeAndFourRepeatRowOne) {
  // With four variables the default system has three equal rows, so its
  // Jacobian is singular from the start.
  Boxes b;
  b.n = 4;
  EXPECT_EQ(Report(b), (Lines{kRule, "Singular matrix prevents finding solution"}));
  EXPECT_EQ(messages.shown, Lines{"Jacobian invverse calc failed"});
}

// X appears only squared in both equations, so its derivatives 2x are 0 at x = 0 and the
// Jacobian's first column vanishes.
TEST_F(SolveReport, StartOnTheYAxisMakesTheJacobianSingular) {
  Boxes b;
  b.x = "0";
  EXPECT_EQ(Report(b), (Lines{kRule, "Singular matrix prevents finding solution"}));
  EXPECT_EQ(messages.shown, Lines{"Jacobian invverse calc failed"});
}

TEST_F(SolveReport, OverflowEndsTheReportAndKeepsWhatWasWritten) {
  struct Case {
    const char* what;
    int row;
    std::initializer_list<long double> values;
    std::size_t linesKept;  // with the trace on: the rule, then 15 lines an iteration
  };
  // With the constant 1e4000 the first step stays in range but moves X and Y to about 1e3999 and
  // 2e3999, whose squares overflow in iteration 2. In the other case the derivative 2*1e4932
  // passes the long double maximum, about 1.19e4932, at once.
  for (const Case& c : {Case{"constant 1e4000 overflows in iteration 2", 1, {1, 0, 1, 0, 0, 0, 0, 0, 1e4000L}, 1 + 15 + 5},
                        Case{"X^2 coefficient 1e4932 overflows the first Jacobian", 1,
                             {1e4932L, 0, 1, 0, 0, 0, 0, 0, -4}, 1 + 5}}) {
    SetUp();
    SetRow(c.row, c.values);
    Boxes b;
    b.trace = true;
    memo.Clear();
    try {
      SolveAndReport({b.n, {b.x, b.y, b.z, b.w}, b.maxIter, b.tol, b.trace}, memo);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const rtl::FloatError& e) {
      EXPECT_STREQ(e.what(), "Floating point overflow") << c.what;
    }
    EXPECT_EQ(memo.lines.size(), c.linesKept) << c.what;
    // The error has to be raised before a bad value reaches the trace, so no kept line may show
    // one.
    for (const std::string& line : memo.lines) {
      EXPECT_EQ(line.find("inf"), std::string::npos) << line;
      EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    }
  }
}

TEST(SolutionDecimals, FollowTheTolerance) {
  struct Case {
    long double tol;
    int decimals;
  };
  for (const Case& c : {Case{0.0001L, 4}, Case{0.00005L, 4}, Case{0.05L, 1}, Case{0.5L, 0}, Case{1, 0},
                        Case{9.9L, 0}, Case{10, 2}, Case{100, 2}, Case{1e-19L, 2}, Case{1e-25L, 2},
                        Case{0, 2}, Case{-0.0L, 2}, Case{-1, 2}, Case{1e-4950L, 2}, Case{1e4000L, 2}}) {
    EXPECT_EQ(SolutionDecimals(c.tol), c.decimals) << static_cast<double>(c.tol);
    // A logarithm of zero or of a negative number raises a floating-point flag; one left pending
    // could surface as an error in later, unrelated code.
    EXPECT_FALSE(rtl::FloatErrorPending());
  }
}

// A logarithm that came out a hair under k would be cut to k - 1. Both ways of making the power
// are tried because pow and stold may differ in the last bit.
TEST(SolutionDecimals, ExactPowersOfTenGiveTheirExponent) {
  for (int k = 1; k <= 18; ++k) {
    const long double tol = std::pow(10.0L, -k);
    const long double parsed = std::stold("1e-" + std::to_string(k));
    EXPECT_EQ(SolutionDecimals(tol), k);
    EXPECT_EQ(SolutionDecimals(parsed), k);
  }
}

// The array counts from 0, unlike TVector. A value that rounds to zero loses its minus sign:
// -0.00001 at four decimals reads 0.0000.
TEST(SolutionLine, OnePiecePerVariable) {
  const long double x[4] = {1.51749, -1.302776, 0, -0.00001L};
  EXPECT_EQ(SolutionLine(1, x, 4), "  X = 1.5175");
  EXPECT_EQ(SolutionLine(4, x, 4), "  X = 1.5175  Y = -1.3028  Z = 0.0000  W = 0.0000");
  EXPECT_EQ(SolutionLine(2, x, 0), "  X = 2  Y = -1");
}

}  // namespace

namespace {

// The report of a Solve of the model's system as the solver writes it on the
// calling thread with the model's own evaluator: the reference for the run
// on the worker. The tolerance 1e-18 shows the point to 18 decimals.
struct Reference {
  Lines lines;
  // Stays empty when the solve ends without a floating-point error; otherwise lines stops at the
  // last one written before it.
  std::string error;
};

Reference ReferenceReport(int n, const TVector& start, int maxIter, bool trace) {
  Reference r;
  RecordedLines memo;
  memo.Append("-----------------------------");
  TVector x = start;
  int iterations = 0;
  try {
    const bool solved = NewtonMulti(n, maxIter, x, 1e-18L, iterations, trace ? &memo : nullptr, EvalQuadratics);
    // Must mirror the report's own rule for choosing the singular wording, or short limits would
    // differ from the worker's report.
    if (!solved && iterations < 2) {
      memo.Append("Singular matrix prevents finding solution");
    } else {
      memo.Append((solved ? "Solved in " : "Residual tolerance not met in ") + std::to_string(iterations) +
                  " iterations");
      memo.Append("SOLUTION");
      memo.Append(SolutionLine(n, x.e, 18));
    }
  } catch (const rtl::FloatError& e) {
    r.error = e.what();
  }
  r.lines = memo.lines;
  return r;
}

TEST_F(SolveReport, TheWorkerReachesWhatTheSolverReachesOnTheModel) {
  // A fixed seed, so a failing case number can be run again. Case c gives 1 to 4 variables, a
  // limit of 1 to 25 and a trace in two cases of three.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> small(-6, 6);
  int singular = 0, errors = 0;
  for (int c = 0; c < 300; ++c) {
    const int n = 1 + c % 4;
    for (int i = 1; i <= 4; ++i) {
      long double row[kCoeffColumns];
      for (long double& v : row) v = small(random) / 2.0L;
      // Now and then a coefficient that overflows within a few iterations.
      if (c % 37 == 5 && i == 1) row[kCoeffColumns - 1] = 1e4000L;
      SetModelRow(i, row);
    }
    NbrVars = n;
    TVector start;
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
      start[i + 1] = small(random) / 4.0L;
      texts[i] = rtl::FormatGeneral(start[i + 1]);
      // Reads the start back from its text, so the reference begins at the value the solver gets
      // from the box even if formatting dropped digits.
      start[i + 1] = rtl::ReadReal(texts[i]).value();
    }
    const int maxIter = 1 + c % 25;
    const bool trace = c % 3 != 0;
    // Collects the messages of both runs in turn. The reference's are copied and cleared before
    // the worker's run, so the two lists can be compared on their own.
    RecordedMessages shownHere;
    const Reference expected = ReferenceReport(n, start, maxIter, trace);
    const Lines expectedMessages = shownHere.shown;
    shownHere.shown.clear();

    const std::string limit = std::to_string(maxIter);
    memo.Clear();
    std::string error;
    try {
      SolveAndReport({n, {texts[0], texts[1], texts[2], texts[3]}, limit, "1e-18", trace}, memo);
    } catch (const rtl::FloatError& e) {
      error = e.what();
    }
    ASSERT_EQ(memo.lines, expected.lines) << "case " << c;
    EXPECT_EQ(error, expected.error) << "case " << c;
    EXPECT_EQ(shownHere.shown, expectedMessages) << "case " << c;
    singular += !expectedMessages.empty();
    errors += !expected.error.empty();
  }
  // The cases reach every ending.
  EXPECT_GT(singular, 0);
  EXPECT_GT(errors, 0);
}

// Records the thread a message is shown on and what the box held then.
struct MessagesWithContext : rtl::MessageHandler {
  const RecordedLines& memo;
  std::vector<std::pair<std::thread::id, std::size_t>> seen;
  rtl::MessageHandler* previous;
  // Installs itself on construction and restores the former handler on destruction, so nested
  // handlers must end in reverse order. The memo is held by reference and has to outlive this
  // object.
  explicit MessagesWithContext(const RecordedLines& m) : memo(m), previous(rtl::SetMessageHandler(this)) {}
  ~MessagesWithContext() override { rtl::SetMessageHandler(previous); }
  void ShowMessage(std::string_view) override { seen.emplace_back(std::this_thread::get_id(), memo.lines.size()); }
};

TEST_F(SolveReport, TheSolversMessageShowsOnTheCallingThreadAfterTheLinesBeforeIt) {
  // A start on the Y axis, traced: singular in the first iteration.
  MessagesWithContext boxes(memo);
  Boxes b;
  b.x = "0";
  b.trace = true;
  const Lines lines = Report(b);
  ASSERT_EQ(boxes.seen.size(), 1u);
  // The solve runs on a worker, but its message has to reach the user's thread, and only after the
  // trace lines that precede it.
  EXPECT_EQ(boxes.seen[0].first, std::this_thread::get_id());
  // The rule and iteration 1 up to its Jacobian were written before the box.
  EXPECT_EQ(boxes.seen[0].second, 1u + 3 + 2 + 2 + 3);
  // 11 lines stood in the memo when the message was shown; the outcome is the only one added,
  // making 12.
  EXPECT_EQ(lines.size(), boxes.seen[0].second + 1);
  EXPECT_EQ(lines.back(), "Singular matrix prevents finding solution");
}

TEST_F(SolveReport, AStopEndsTheSolveWithThePointReached) {
  for (const bool trace : {false, true}) {
    memo.Clear();
    // A tolerance of -1 is never met and the limit is far off, so only the stop request ends this
    // run.
    SolveRun run({2, {"1.0", "2.0", "1.0", "2.0"}, "2000000000", "-1", trace}, memo);
    while (run.Begun() < 1000) ASSERT_FALSE(run.Serve(std::chrono::milliseconds(1)));
    EXPECT_EQ(run.Limit(), 2000000000);
    run.RequestStop();
    // A request does not end the run at once. Serving goes on until it returns true, which also
    // brings over lines still waiting, so the line count below can be exact.
    while (!run.Serve(std::chrono::milliseconds(100))) {
    }
    const Lines lines = memo.lines;
    ASSERT_GE(lines.size(), 4u);
    const std::string outcome = lines[lines.size() - 3];
    const std::string prefix = "Stopped by the user after ", suffix = " iterations";
    ASSERT_EQ(outcome.rfind(prefix, 0), 0u) << outcome;
    // stoi reads the digits and stops at the blank, giving the number of iterations made.
    const int k = std::stoi(outcome.substr(prefix.size()));
    EXPECT_GE(k, 1000);
    EXPECT_EQ(outcome, prefix + std::to_string(k) + suffix);
    EXPECT_EQ(lines[lines.size() - 2], "SOLUTION");
    // Every line written so far stays: the whole trace of the k iterations.
    EXPECT_EQ(lines.size(), 1 + (trace ? 15u * k : 0) + 3);

    // A plain run limited to k iterations takes the same steps from the same start, so its last
    // line must show the same point as the stopped run.
    Boxes b;
    b.maxIter = std::to_string(k);
    b.tol = "-1";
    const Lines plain = Report(b);
    EXPECT_EQ(plain[1], "Residual tolerance not met in " + std::to_string(k) + " iterations");
    EXPECT_EQ(lines.back(), plain.back()) << "traced " << trace;
  }
}

TEST_F(SolveReport, ATraceThatWouldPassTheRoomEndsAtAnIterationsEnd) {
  // Default case, limit 10, a tolerance never met: 1 + 15 k + 3 lines.
  struct Case {
    // Counts the whole report, the rule and the three closing lines included, not just the trace.
    std::int64_t room;
    std::string outcome;
  };
  // Ten iterations need 1 + 15*10 + 3 = 154 lines. With 153 the tenth no longer fits and the trace
  // ends after nine, at 139 lines. One iteration needs 19, so 18 leaves room for none.
  for (const Case& c : {Case{154, "Residual tolerance not met in 10 iterations"},
                        Case{1000, "Residual tolerance not met in 10 iterations"},
                        Case{153, "Trace stopped: the results box is full after 9 iterations"},
                        Case{19, "Trace stopped: the results box is full after 1 iterations"},
                        Case{18, "Trace stopped: the results box is full after 0 iterations"},
                        Case{1, "Trace stopped: the results box is full after 0 iterations"}}) {
    memo.Clear();
    SolveSetup setup{2, {"1.0", "2.0", "1.0", "2.0"}, "10", "-1", true};
    setup.lineRoom = c.room;
    SolveAndReport(setup, memo);
    ASSERT_GE(memo.lines.size(), 4u) << c.room;
    EXPECT_EQ(memo.lines[memo.lines.size() - 3], c.outcome) << c.room;
    EXPECT_EQ(memo.lines[memo.lines.size() - 2], "SOLUTION");
    // A report has at least four lines, the rule, outcome, SOLUTION and point, so a smaller room
    // cannot bound it.
    if (c.room >= 4) {
      EXPECT_LE(static_cast<std::int64_t>(memo.lines.size()), c.room);
    }
  }
  // With no room for even one iteration the point is the start.
  EXPECT_EQ(memo.lines.back(), "  X = 1.00  Y = 2.00");

  // The room binds the trace only.
  memo.Clear();
  SolveSetup untraced{2, {"1.0", "2.0", "1.0", "2.0"}, "10", "-1", false};
  untraced.lineRoom = 1;
  SolveAndReport(untraced, memo);
  EXPECT_EQ(memo.lines[1], "Residual tolerance not met in 10 iterations");
}

TEST_F(SolveReport, TheWorkerRunsOnlyALittleAheadOfTheLinesTaken) {
  SolveRun run({2, {"1.0", "2.0", "1.0", "2.0"}, "2000000000", "-1", true}, memo);
  // The 0 makes Serve take no lines, so the worker's output piles up until it has to wait.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(run.Serve(std::chrono::milliseconds(5), 0));
  // Nothing taken: the worker waits with a few chunks of lines handed over.
  EXPECT_EQ(memo.lines.size(), 1u);
  // At 15 lines an iteration this bounds the backlog below 20000 lines, about 1333 iterations,
  // though the limit allows two billion. Without the wait a long trace would fill memory faster
  // than the box could show it.
  EXPECT_LT(run.Begun() * 15, 20000);
  run.RequestStop();
  // Serves without the 0 now, so the waiting lines are taken and the closing ones can arrive.
  while (!run.Serve(std::chrono::milliseconds(100))) {
  }
  EXPECT_EQ(memo.lines[memo.lines.size() - 3].rfind("Stopped by the user after ", 0), 0u);
}

TEST_F(SolveReport, ARunGivenUpStopsItsWorker) {
  // One waiting for room for its lines, one for its box, never shown.
  for (const char* x : {"1.0", "0"}) {
    // Declared outside the inner block so that it outlives the run and would still catch a message
    // shown while the run is being destroyed.
    RecordedMessages boxes;
    {
      // Leaving the block destroys the run unfinished. The destructor has to release the worker
      // from whichever wait it is in; otherwise the test would hang here.
      SolveRun run({2, {x, "2.0", "1.0", "2.0"}, "2000000000", "-1", true}, memo);
      // The singular start is not served at all, since serving is what would show its message.
      if (std::string_view(x) != "0") {
        EXPECT_FALSE(run.Serve(std::chrono::milliseconds(5), 0));
      }
      // Time for the worker to come to its wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(boxes.shown.empty()) << x;
  }
}

}  // namespace
