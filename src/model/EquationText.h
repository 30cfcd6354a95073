#pragma once
// The current equations as readable text.

#include <string>

#include "rtl/LineList.h"

// Equation i (1 to NbrVars) of the model as one line, such as
// " X^2 + Y^2 - 4.00 = 0".
std::string EquationText(int i);

// The listing of the current equations as the whole content of `lines`:
// "Current equations:", then for each equation 1 to NbrVars its heading
// "Eq i: ", its text and an empty line.
void ListEquations(rtl::LineList& lines);
