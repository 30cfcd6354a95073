#include "ui/ExplanatoryText.h"

#include <QLatin1Char>
#include <QStringList>

namespace {

const char* const kExplanatoryText[] = {
    "This is an intial version to test our NewtonMulti",
    "procedure which finds zeros of a system of non-linear ",
    "(or linear) equations.  It works by successively ",
    "estimating variable values which satisfy the equations.  ",
    "Each estimate moves closer to the solution by ",
    "calculating where the function would equal zero if it ",
    "were on a straight line passing through the previous ",
    "estimate and with a slope represented by the partial ",
    "derivative of that variable at that point.",
    "",
    "For simplicity, this program solves a 1 to 4  variable ",
    "systems with the same number of quadratic ",
    "equations.  The initial equations are:  ",
    "",
    "   f1(x,y) = x^2 + y^2 - 4 = 0  (A circle with radius 2 ",
    "                                        centered at the origin)",
    "",
    "   f2(x,y) = x^2 - y - 1 = 0  (A parabola opening upward ",
    "                                and crossing the Y axis at (0,-1)",
    "",
    "This example is adapted from lecture notes found at",
    "https://en.wikipedia.org/wiki/Newton%27s_method#Systems_of_equations.  ",
    "The code was developed based largely on information ",
    "contained there. ",
    "",
    "The \"Nbr of Variables\" field  sets the size of the ",
    "system ",
    "to be solved.  A \"Set Coefficients\" button allows ",
    "equation coeffiecients to be  set for the specified ",
    "system size.",
    "",
    "For the above initial equations, the partial derivatives",
    "are:",
    "",
    "   d(f1)/d(x)= 2x  d(f1)/d(y) = 2y",
    "   d(f2)/d(x)= 2X  d(f2)/d(y))= -1",
    "",
    "This matrix, called the Jacobian matrix, is required to ",
    "calculate the next guess for each variable as the ",
    "Newton-Raphson method is applied.  For this demo ",
    "the code to evaluate the Jacobian for quadratic ",
    "equations is included in the code.  It is possible to ",
    "define a set of coordinates for which no solution ",
    "exists, specifically if the Jacobian is \"singular\", it ",
    "determinant =0 which occurs if any row of column of ",
    "coefficients is zero, or ant two row or columns of ",
    "coefficients have matching values.   ",
    "",
    "The user can set the maximum error for any variable ",
    "value before terminatinbg the N-R search as well as ",
    "the maximum number of iterations before stopping..",
};

}  // namespace

QString ExplanatoryText() {
  QStringList lines;
  for (const char* line : kExplanatoryText) lines << QString::fromUtf8(line);
  return lines.join(QLatin1Char('\n'));
}
