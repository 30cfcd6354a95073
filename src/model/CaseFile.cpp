#include "model/CaseFile.h"

#include "rtl/NumberText.h"

std::string EquationSection(int i) { return "Eq" + rtl::FormatInt(i); }

std::string CoefficientKey(int column) {
  return column == kCoeffColumns ? std::string("Constant") : "VarNbr" + rtl::FormatInt(column);
}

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
  }
}

std::string ReadCoefficient(const rtl::IniFile& ini, int i, int column) {
  return ini.ReadString(EquationSection(i), CoefficientKey(column), kDefaultCoefficient);
}
