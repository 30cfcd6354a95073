#pragma once
// The fixed lines of the trace, in one place: the trace writer prints them,
// and whatever shows an iteration as the trace does (the plot window's step
// panel) takes them from here, so the two never drift apart.

#include <string_view>

namespace trace_lines {

constexpr std::string_view kIterationRule = "--------------";
// The same whatever the number of variables: the line under it holds all N.
constexpr std::string_view kTrialTitle = "Current trial X,Y";
constexpr std::string_view kResidualsTitle = "Residuals";
constexpr std::string_view kJacobianTitle =
    "Jacobian Matrix (Function partial derivatives with respect to each variable)";
constexpr std::string_view kInverseTitle = "Inverse Jacobian Matrix";
constexpr std::string_view kStepTitle =
    "Change in variable values after multiplying Residuals by inverse Jacobian";
// Broyden's method shows the matrix it steps with in place of the Jacobian.
constexpr std::string_view kBroydenInverseTitle = "Inverse Broyden matrix";
constexpr std::string_view kBroydenStepTitle =
    "Change in variable values after multiplying Residuals by inverse Broyden matrix";

}  // namespace trace_lines
