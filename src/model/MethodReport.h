#pragma once
// The report of a solve by a method other than Solve's Newton-Raphson, for
// the command line: the Solve report's form, with the method named first and
// the method's own endings told apart.

#include <string>

#include "model/SolveReport.h"
#include "numeric/SolveMethod.h"
#include "rtl/LineList.h"

// "Method: Damped Newton, lambda = 0.5"
std::string MethodLine(const SolveMethod& method);

// Solves the model's system as SolveAndReport does, by `method`, on the
// calling thread: the method's line, the line of hyphens, the trace when
// asked for (ending, as Solve's, before it would pass setup.lineRoom), the
// outcome and, where there is one, the solution. True when solved. A
// floating-point error is thrown after the lines written before it.
bool MethodSolveAndReport(const SolveSetup& setup, const SolveMethod& method, rtl::LineList& memo);
