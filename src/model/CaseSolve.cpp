#include "model/CaseSolve.h"

#include <optional>

#include "model/CaseFile.h"
#include "model/EquationText.h"
#include "model/MethodReport.h"
#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "rtl/FloatErrors.h"
#include "rtl/IniFile.h"
#include "rtl/Messages.h"

namespace {

// The lines passed on so far, as the window's box counts those it holds.
class CountedLines final : public rtl::LineList {
 public:
  explicit CountedLines(rtl::LineList& out) : out_(out) {}
  void Clear() override {
    out_.Clear();
    count_ = 0;
  }
  void Append(std::string_view line) override {
    out_.Append(line);
    ++count_;
  }
  std::int64_t Count() const { return count_; }

 private:
  rtl::LineList& out_;
  std::int64_t count_ = 0;
};

// Loads the file into the model as the Load command does, with its
// messages; false when it cannot be read.
bool LoadIntoModel(const std::string& path, CaseTexts& loaded) {
  rtl::IniFile ini;
  if (ini.Load(path) != rtl::IniFile::LoadResult::Loaded) {
    rtl::ShowMessage(UnreadableCaseText(path));
    return false;
  }
  loaded = ReadCase(ini);

  NbrVars = loaded.nbrVars;
  bool allValid = true;
  for (int i = 1; i <= NbrVars; ++i) {
    long double row[kCoeffColumns] = {};
    for (int j = 1; j <= kCoeffColumns; ++j) {
      if (!IsCaseCell(NbrVars, i, j)) continue;
      const rtl::CellNumber cell = ParseLoadedCell(loaded.cells[i - 1][j - 1]);
      row[j - 1] = cell.value;
      allValid = allValid && cell.valid;
    }
    SetModelRow(i, row);
    long double cross[kCrossPairs] = {};
    for (int p = 1; p <= kCrossPairs; ++p) {
      if (!IsCaseCrossCell(NbrVars, i, p)) continue;
      const rtl::CellNumber cell = ParseLoadedCell(loaded.cross[i - 1][p - 1]);
      cross[p - 1] = cell.value;
      allValid = allValid && cell.valid;
    }
    SetModelCrossRow(i, cross);
  }
  if (!allValid) rtl::ShowMessage(InvalidCoefficientsText(path));
  return true;
}

// Blanks of every kind between words become one, none at the ends.
std::string Simplified(const std::string& text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

std::optional<CaseInputs> LoadCaseInputs(const std::string& path, const std::string& label,
                                         const std::string_view (&start)[4]) {
  CaseTexts loaded;
  if (!LoadIntoModel(path, loaded)) return std::nullopt;
  CaseInputs inputs;
  inputs.n = NbrVars;
  for (int j = 0; j < 4; ++j) inputs.start[j] = std::string(start[j]);
  inputs.maxIter = loaded.maxIter;
  inputs.tolerance = loaded.maxTol;
  inputs.system = TakeSnapshot(NbrVars);
  // As the main window names its case under the plot.
  std::string name = label;
  const std::string description = Simplified(loaded.description);
  if (!description.empty()) name += ": " + description;
  inputs.caption.push_back(name);
  for (int i = 1; i <= NbrVars; ++i) {
    std::string equation = EquationText(i);
    const std::size_t first = equation.find_first_not_of(' '), last = equation.find_last_not_of(' ');
    equation = first == std::string::npos ? std::string() : equation.substr(first, last - first + 1);
    inputs.caption.push_back("Eq " + std::to_string(i) + ": " + equation);
  }
  return inputs;
}

CaseSolveStatus SolveCaseFile(const std::string& path, const std::string_view (&start)[4],
                              bool trace, rtl::LineList& out, std::int64_t boxLines, const SolveMethod& method) {
  CaseTexts loaded;
  if (!LoadIntoModel(path, loaded)) return CaseSolveStatus::Unreadable;

  bool solved = false;
  try {
    CountedLines listed(out);
    ListEquations(listed);
    SolveSetup setup{NbrVars, {start[0], start[1], start[2], start[3]}, loaded.maxIter, loaded.maxTol, trace};
    setup.lineRoom = boxLines - listed.Count();
    solved = method.kind == MethodKind::Newton ? SolveAndReport(setup, out) : MethodSolveAndReport(setup, method, out);
  } catch (const rtl::FloatError& error) {
    rtl::ShowMessage(std::string(error.what()) + ".");
    return CaseSolveStatus::FloatError;
  }
  return solved ? CaseSolveStatus::Solved : CaseSolveStatus::NotSolved;
}
