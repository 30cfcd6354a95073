#include "model/CaseFile.h"

#include <algorithm>

#include "rtl/NumberText.h"

std::string EquationSection(int i) { return "Eq" + rtl::FormatInt(i); }

std::string CoefficientKey(int column) {
  // The constant is always column 9, whatever the number of variables.
  return column == kCoeffColumns ? std::string("Constant") : "VarNbr" + rtl::FormatInt(column);
}

std::string CrossKey(int pair) { return std::string("Cross") + kCrossPairNames[pair - 1]; }

namespace {

// A cross text worth a key of its own: anything but a valid 0, so that what
// the user typed is never dropped.
bool NonZeroCrossText(const std::string& text) {
  const rtl::CellNumber number = ParseLoadedCell(text);
  return !number.valid || number.value != 0;
}

}  // namespace

std::string UnreadableCaseText(const std::string& path) { return "Unable to read " + path; }

std::string InvalidCoefficientsText(const std::string& path) {
  return "Some coefficients in " + path + " are not valid numbers";
}

std::string UnwritableCaseText(const std::string& path) { return "Unable to write to " + path; }

void WriteCase(rtl::IniFile& ini, const CaseTexts& texts) {
  ini.WriteInteger(kGeneralSection, kNbrVarsKey, texts.nbrVars);
  ini.WriteString(kGeneralSection, kMaxIterKey, texts.maxIter);
  ini.WriteString(kGeneralSection, kMaxTolKey, texts.maxTol);
  ini.WriteString(kGeneralSection, kDescriptionKey, texts.description);
  for (int i = 1; i <= texts.nbrVars; ++i) {
    const std::string section = EquationSection(i);
    for (int j = 1; j <= 2 * texts.nbrVars; ++j)
      ini.WriteString(section, CoefficientKey(j), texts.cells[i - 1][j - 1]);
    ini.WriteString(section, CoefficientKey(kCoeffColumns), texts.cells[i - 1][kCoeffColumns - 1]);
    for (int p = 1; p <= kCrossPairs; ++p) {
      if (!IsCaseCrossCell(texts.nbrVars, i, p)) continue;
      const std::string& text = texts.cross[i - 1][p - 1];
      if (ini.HasKey(section, CrossKey(p)) || NonZeroCrossText(text)) ini.WriteString(section, CrossKey(p), text);
    }
  }
}

std::string ReadCoefficient(const rtl::IniFile& ini, int i, int column) {
  return ini.ReadString(EquationSection(i), CoefficientKey(column), kDefaultCoefficient);
}

std::string ReadCrossCoefficient(const rtl::IniFile& ini, int i, int pair) {
  return ini.ReadString(EquationSection(i), CrossKey(pair), kDefaultCoefficient);
}

CaseTexts ReadCase(const rtl::IniFile& ini) {
  CaseTexts texts;
  texts.nbrVars =
      std::clamp<std::int32_t>(ini.ReadInteger(kGeneralSection, kNbrVarsKey, kDefaultNbrVars), 1, kMaxVars);
  texts.maxIter = ini.ReadString(kGeneralSection, kMaxIterKey, kDefaultMaxIter);
  texts.maxTol = ini.ReadString(kGeneralSection, kMaxTolKey, kDefaultMaxTol);
  texts.description = ini.ReadString(kGeneralSection, kDescriptionKey, "");
  for (int i = 1; i <= texts.nbrVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j)
      if (IsCaseCell(texts.nbrVars, i, j)) texts.cells[i - 1][j - 1] = ReadCoefficient(ini, i, j);
  for (int i = 1; i <= texts.nbrVars; ++i)
    for (int p = 1; p <= kCrossPairs; ++p)
      if (IsCaseCrossCell(texts.nbrVars, i, p)) texts.cross[i - 1][p - 1] = ReadCrossCoefficient(ini, i, p);
  return texts;
}

bool IsCaseCell(int N, int i, int column) {
  // 2 * N is at most 8, so a variable's column never meets the constant's.
  return i >= 1 && i <= N && ((column >= 1 && column <= 2 * N) || column == kCoeffColumns);
}

bool IsCaseCrossCell(int N, int i, int pair) {
  return i >= 1 && i <= N && pair >= 1 && pair <= kCrossPairs && CrossPairUsed(N, pair - 1);
}

rtl::CellNumber ParseLoadedCell(std::string_view text) {
  // An empty text counts as blank too. The cast keeps bytes above 127 from comparing as negative
  // and passing for blanks.
  const bool blank = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= 32; });
  return rtl::ParseCell(blank ? std::string_view(kDefaultCoefficient) : text);
}
