#pragma once
// The current equations as readable text.

#include <string>

// Equation i (1 to NbrVars) of the model as one line, such as
// " X^2 + Y^2 - 4.00 = 0".
std::string EquationText(int i);
