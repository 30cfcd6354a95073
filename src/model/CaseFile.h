#pragma once
// What a case file holds, by section and key, and its defaults.
//
//   [General]  NbrVars, MaxIter, MaxTol, Description
//   [Eq1]..[Eq4]  VarNbr1 .. VarNbr(2N), Constant, and CrossXY .. CrossZW
//                 for the pairs of the first N unknowns
//
// Only rows 1 to N, columns 1 to 2N and the constant are part of a case, and
// the cross terms of the pairs of the first N unknowns. A missing cross key
// reads as 0; one is written only when its value is not 0 or the file has
// it already, so a case without cross terms is saved as it always was.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Quadratics.h"
#include "rtl/IniFile.h"
#include "rtl/NumberText.h"

inline constexpr const char* kGeneralSection = "General";
inline constexpr const char* kNbrVarsKey = "NbrVars";
inline constexpr const char* kMaxIterKey = "MaxIter";
inline constexpr const char* kMaxTolKey = "MaxTol";
inline constexpr const char* kDescriptionKey = "Description";

inline constexpr std::int32_t kDefaultNbrVars = 3;
inline constexpr const char* kDefaultMaxIter = "20";
inline constexpr const char* kDefaultMaxTol = "1E-4";
inline constexpr const char* kDefaultCoefficient = "0.0";

// "Eq1" .. "Eq4"
std::string EquationSection(int i);
// "VarNbr1" .. "VarNbr8" for columns 1 to 8, "Constant" for column 9.
std::string CoefficientKey(int column);
// "CrossXY" .. "CrossZW" for pairs 1 to 6.
std::string CrossKey(int pair);

// What the user is told of a case file, with its full path: one that cannot
// be read, one whose coefficients are not all numbers, one that cannot be
// written.
std::string UnreadableCaseText(const std::string& path);
std::string InvalidCoefficientsText(const std::string& path);
std::string UnwritableCaseText(const std::string& path);

// The texts of a case as the controls show them.
struct CaseTexts {
  std::int32_t nbrVars = 2;
  std::string maxIter;
  std::string maxTol;
  std::string description;
  std::string cells[kMaxVars][kCoeffColumns];  // [row - 1][column - 1]
  std::string cross[kMaxVars][kCrossPairs];    // [row - 1][pair - 1]
};

// Writes the case into the document: General, then each equation's keys.
// Other keys and sections of the document stay as they are.
void WriteCase(rtl::IniFile& ini, const CaseTexts& texts);

// The coefficient text of row i, column j of a loaded case, or "0.0".
std::string ReadCoefficient(const rtl::IniFile& ini, int i, int column);
// The cross coefficient text of row i, pair p (from 1), or "0.0".
std::string ReadCrossCoefficient(const rtl::IniFile& ini, int i, int pair);

// The case as loading the document gives it: the count brought into 1 to 4
// as the spin box brings it, the other texts with their defaults, and the
// cells of rows 1 to N, columns 1 to 2N and 9, and the cross cells of rows
// 1 to N for the pairs of the first N unknowns; all other cells stay empty.
CaseTexts ReadCase(const rtl::IniFile& ini);

// Whether row i, column j (both from 1) belongs to a case of N variables.
bool IsCaseCell(int N, int i, int column);
// Whether row i, pair p (both from 1) belongs to a case of N variables.
bool IsCaseCrossCell(int N, int i, int pair);

// A loaded cell's number as the coefficient dialog's validation takes it:
// a text of blanks and control characters only counts as "0.0".
rtl::CellNumber ParseLoadedCell(std::string_view text);
