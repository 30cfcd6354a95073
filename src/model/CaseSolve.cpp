#include "model/CaseSolve.h"

#include "model/CaseFile.h"
#include "model/EquationText.h"
#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "rtl/FloatErrors.h"
#include "rtl/IniFile.h"
#include "rtl/Messages.h"

namespace {

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

// Passes the report on and notes its outcome line, the one report line that
// begins so ("Solved in %d iterations" against the two failures).
class OutcomeWatch final : public rtl::LineList {
 public:
  explicit OutcomeWatch(rtl::LineList& out) : out_(out) {}
  void Clear() override { out_.Clear(); }
  void Append(std::string_view line) override {
    if (StartsWith(line, "Solved in ")) solved_ = true;
    out_.Append(line);
  }
  bool Solved() const { return solved_; }

 private:
  rtl::LineList& out_;
  bool solved_ = false;
};

}  // namespace

CaseSolveStatus SolveCaseFile(const std::string& path, const std::string_view (&start)[4],
                              bool trace, rtl::LineList& out) {
  rtl::IniFile ini;
  if (ini.Load(path) != rtl::IniFile::LoadResult::Loaded) {
    rtl::ShowMessage(UnreadableCaseText(path));
    return CaseSolveStatus::Unreadable;
  }
  const CaseTexts loaded = ReadCase(ini);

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
  }
  if (!allValid) rtl::ShowMessage(InvalidCoefficientsText(path));

  OutcomeWatch report(out);
  try {
    ListEquations(report);
    SolveAndReport({NbrVars, {start[0], start[1], start[2], start[3]}, loaded.maxIter,
                    loaded.maxTol, trace},
                   report);
  } catch (const rtl::FloatError& error) {
    rtl::ShowMessage(std::string(error.what()) + ".");
    return CaseSolveStatus::FloatError;
  }
  return report.Solved() ? CaseSolveStatus::Solved : CaseSolveStatus::NotSolved;
}
