#pragma once
// The iterations of the fast path for two equations with coefficients that
// are doubles, written for the x87 unit by hand: Newton's, and the line
// search's where its full step passes. The compiler's allocation of the
// eight-register stack spills several values of every iteration to memory
// and reads them straight back, which costs more than the arithmetic; here
// every value stays on the stack, but for the few a kernel writes out.
//
// Each operation is one that the fast path's loop makes on the same
// operands, so the results are the same to the bit; only commutative
// operations have their operands swapped, and a zero added to a square
// (which changes nothing) is left out. Where the loop would take a rarer
// way (a pivot at or below the threshold, or an elimination the threshold
// skips) a kernel gives the iteration back undone: what it computed of it
// the loop computes again, so it raises no flag the loop would not.
//
// Divisions are written only in the form that divides the top of the stack
// (fdiv %st(i), %st): the forms into another register are the ones whose
// AT&T names assemblers swap.

#include <cstddef>
#include <cstdint>

#include "model/QuadraticFastPath.h"
#include "numeric/MethodsFast.h"
#include "numeric/NewtonFast.h"
#include "numeric/SolveMethod.h"
#include "numeric/UMatrix.h"

namespace quadratic_kernel {

using System2 = FastQuadratics<2, double>;
static_assert(sizeof(long double) == 16 && sizeof(double) == 8);

// Where the coefficients lie, in bytes from the system's start: the kernels
// read them there, through one register for all of them.
inline constexpr std::size_t kQuad = offsetof(System2, quad);
inline constexpr std::size_t kTwice = offsetof(System2, twice);
inline constexpr std::size_t kLin = offsetof(System2, lin);
inline constexpr std::size_t kCons = offsetof(System2, cons);

// The endings as the kernels set them in `ending`.
inline constexpr unsigned kExhausted = 0;  // all the iterations asked for were made
inline constexpr unsigned kWithin = 1;     // the last one made was within the tolerance
inline constexpr unsigned kGivenBack = 2;  // the next one is left to the driver
inline constexpr unsigned kHalving = 3;    // the next one's full step failed: its halvings are the driver's

// The sufficient decrease's factor at the full step, 1 - kArmijo * 1, which
// the compiler rounds to the extended format as the unit does.
inline constexpr long double kFullStepShare = 1 - kArmijo * 1.0L;
inline constexpr double kHalf = 0.5;

// The start of an iteration that both kernels make, from the point on the
// stack (x0 x1) to the first residual's part of the step: the Jacobian, its
// inverse, F0 and the first terms of the step, and the comparison of |F0|
// with the tolerance, whose flags the kernel reads next. A pivot that the
// loop would treat otherwise jumps to 9, 8 or 7 with 1, 3 or 4 values above
// the point. The stack is shown after each group, top first. `keepF0` is
// inserted where F0 is on top of the stack.
#define ROOTWISE_KERNEL2_INVERSE_AND_F0(keepF0)                               \
  /* The Jacobian's first column and the first pivot: a = 2 q00 x0 + l00. */ \
  "fld %%st(0)\n\t"                                                          \
  "fmull %c[T](%[s])\n\t"                                                    \
  "faddl %c[L](%[s])\n\t" /* a x0 x1 */                                      \
  "fld %%st(0)\n\t"                                                          \
  "fabs\n\t"                                                                 \
  "fldt %[thr]\n\t"                                                          \
  "fcomip %%st(1), %%st\n\t"                                                 \
  "fstp %%st(0)\n\t"                                                         \
  "ja 9f\n\t" /* |a| below the threshold */                                  \
  /* W01 = b / a, with b = 2 q01 x1 + l01; R00 = 1 / a; R01 = 0 * a. */      \
  "fld %%st(2)\n\t"                                                          \
  "fmull %c[T]+8(%[s])\n\t"                                                  \
  "faddl %c[L]+8(%[s])\n\t"                                                  \
  "fdiv %%st(1), %%st\n\t" /* W01 a x0 x1 */                                 \
  "fld1\n\t"                                                                 \
  "fdiv %%st(2), %%st\n\t" /* R00 W01 a x0 x1 */                             \
  "fldz\n\t"                                                                 \
  "fmul %%st(3), %%st\n\t"                                                   \
  "fstpl %[zero]\n\t"                                                        \
  "fstp %%st(2)\n\t"                                                         \
  "fxch %%st(1)\n\t" /* R00 W01 x0 x1 */                                     \
  /* The second row, if c = 2 q10 x0 + l10 is above the threshold: */        \
  /* f = -c; W11 = f W01 + d, with d = 2 q11 x1 + l11; R10 = f R00 + 0. */   \
  "fld %%st(2)\n\t"                                                          \
  "fmull %c[T]+16(%[s])\n\t"                                                 \
  "faddl %c[L]+16(%[s])\n\t" /* c R00 W01 x0 x1 */                           \
  "fld %%st(0)\n\t"                                                          \
  "fabs\n\t"                                                                 \
  "fldt %[thr]\n\t"                                                          \
  "fcomip %%st(1), %%st\n\t"                                                 \
  "fstp %%st(0)\n\t"                                                         \
  "jae 8f\n\t"                                                               \
  "jp 8f\n\t"                                                                \
  "fchs\n\t" /* f R00 W01 x0 x1 */                                           \
  "fld %%st(4)\n\t"                                                          \
  "fmull %c[T]+24(%[s])\n\t"                                                 \
  "faddl %c[L]+24(%[s])\n\t"                                                 \
  "fld %%st(1)\n\t"                                                          \
  "fmul %%st(4), %%st\n\t"                                                   \
  "faddp\n\t" /* W11 f R00 W01 x0 x1 */                                      \
  "fxch %%st(1)\n\t"                                                         \
  "fmul %%st(2), %%st\n\t"                                                   \
  "fldz\n\t"                                                                 \
  "faddp\n\t" /* R10 W11 R00 W01 x0 x1 */                                    \
  /* The second pivot: R10 = R10 / W11; R11 = 1 / W11. */                    \
  "fld %%st(1)\n\t"                                                          \
  "fabs\n\t"                                                                 \
  "fldt %[thr]\n\t"                                                          \
  "fcomip %%st(1), %%st\n\t"                                                 \
  "fstp %%st(0)\n\t"                                                         \
  "ja 7f\n\t" /* |W11| below the threshold */                                \
  "fdiv %%st(1), %%st\n\t"                                                   \
  "fld1\n\t"                                                                 \
  "fdiv %%st(2), %%st\n\t"                                                   \
  "fstp %%st(2)\n\t" /* R10 R11 R00 W01 x0 x1 */                             \
  /* The first row, if W01 is above the threshold: g = -W01; */              \
  /* R00 = g R10 + R00; R01 = g R11 + (0 * a). */                            \
  "fld %%st(3)\n\t"                                                          \
  "fabs\n\t"                                                                 \
  "fldt %[thr]\n\t"                                                          \
  "fcomip %%st(1), %%st\n\t"                                                 \
  "fstp %%st(0)\n\t"                                                         \
  "jae 7f\n\t"                                                               \
  "jp 7f\n\t"                                                                \
  "fxch %%st(3)\n\t"                                                         \
  "fchs\n\t" /* g R11 R00 R10 x0 x1 */                                       \
  "fld %%st(3)\n\t"                                                          \
  "fmul %%st(1), %%st\n\t"                                                   \
  "faddp %%st, %%st(3)\n\t"                                                  \
  "fmul %%st(1), %%st\n\t"                                                   \
  "faddl %[zero]\n\t" /* R01 R11 R00 R10 x0 x1 */                            \
  /* F0 = ((q00 x0) x0 + k0) + l00 x0, then ((q01 x1) x1 + F0) + l01 x1. */  \
  "fld %%st(4)\n\t"                                                          \
  "fmull %c[Q](%[s])\n\t"                                                    \
  "fmul %%st(5), %%st\n\t"                                                   \
  "faddl %c[C](%[s])\n\t"                                                    \
  "fld %%st(5)\n\t"                                                          \
  "fmull %c[L](%[s])\n\t"                                                    \
  "faddp\n\t"                                                                \
  "fld %%st(6)\n\t"                                                          \
  "fmull %c[Q]+8(%[s])\n\t"                                                  \
  "fmul %%st(7), %%st\n\t"                                                   \
  "faddp\n\t"                                                                \
  "fld %%st(6)\n\t"                                                          \
  "fmull %c[L]+8(%[s])\n\t"                                                  \
  "faddp\n\t" /* F0 R01 R11 R00 R10 x0 x1 */                                 \
  keepF0                                                                     \
  /* The step's first terms: s0 = R00 (-F0) + 0; s1 = R10 (-F0) + 0. */      \
  "fchs\n\t"                                                                 \
  "fmul %%st, %%st(3)\n\t"                                                   \
  "fmul %%st, %%st(4)\n\t"                                                   \
  "fldz\n\t"                                                                 \
  "fadd %%st, %%st(4)\n\t"                                                   \
  "faddp %%st, %%st(5)\n\t" /* -F0 R01 R11 s0 s1 x0 x1 */                    \
  "fabs\n\t"                                                                 \
  "fldt %[tol]\n\t"                                                          \
  "fcomip %%st(1), %%st\n\t" /* |F0| R01 R11 s0 s1 x0 x1 */

// The rest of the step, from R01 R11 s0 s1 x0 x1: F1 and its terms, with
// `keepF1` inserted where F1 is on top of the stack.
#define ROOTWISE_KERNEL2_F1(keepF1) \
  /* F1 = ((q10 x0) x0 + k1) + l10 x0, then ((q11 x1) x1 + F1) + l11 x1. */ \
  "fld %%st(4)\n\t"                                                         \
  "fmull %c[Q]+16(%[s])\n\t"                                                \
  "fmul %%st(5), %%st\n\t"                                                  \
  "faddl %c[C]+8(%[s])\n\t"                                                 \
  "fld %%st(5)\n\t"                                                         \
  "fmull %c[L]+16(%[s])\n\t"                                                \
  "faddp\n\t"                                                               \
  "fld %%st(6)\n\t"                                                         \
  "fmull %c[Q]+24(%[s])\n\t"                                                \
  "fmul %%st(7), %%st\n\t"                                                  \
  "faddp\n\t"                                                               \
  "fld %%st(6)\n\t"                                                         \
  "fmull %c[L]+24(%[s])\n\t"                                                \
  "faddp\n\t" /* F1 R01 R11 s0 s1 x0 x1 */                                  \
  keepF1                                                                    \
  /* s0 = R01 (-F1) + s0; s1 = R11 (-F1) + s1; with -F1 left on top. */     \
  "fchs\n\t"                                                                \
  "fmul %%st, %%st(1)\n\t"                                                  \
  "fmul %%st, %%st(2)\n\t"                                                  \
  "fxch %%st(1)\n\t"                                                        \
  "faddp %%st, %%st(3)\n\t"                                                 \
  "fxch %%st(1)\n\t"                                                        \
  "faddp %%st, %%st(3)\n\t" /* -F1 s0 s1 x0 x1 */

// The end of an iteration in both kernels, with the point (x0 x1) alone on
// the stack, and every way out of the kernel: `otherExits`, a kernel's own,
// each ending with a jump to 3 with the point alone on the stack.
#define ROOTWISE_KERNEL2_END(otherExits) \
  /* The iteration made, and the endings: the loop goes on while there is */ \
  /* room and the residuals were not within the tolerance. */                \
  "addl $1, %[made]\n\t"                                                     \
  "testb %b[within], %b[within]\n\t"                                         \
  "jnz 2f\n\t"                                                               \
  "cmpl %[made], %[room]\n\t"                                                \
  "jg 1b\n\t"                                                                \
  "movl %[exhausted], %[ending]\n\t"                                         \
  "jmp 3f\n\t"                                                               \
  "2:\n\t"                                                                   \
  "movl %[withinEnd], %[ending]\n\t"                                         \
  "jmp 3f\n\t"                                                               \
  otherExits                                                                 \
  /* Given back: the values of the iteration are dropped, the point kept. */ \
  "7:\n\t"                                                                   \
  "fstp %%st(0)\n\t"                                                         \
  "8:\n\t"                                                                   \
  "fstp %%st(0)\n\t"                                                         \
  "fstp %%st(0)\n\t"                                                         \
  "9:\n\t"                                                                   \
  "fstp %%st(0)\n\t"                                                         \
  "movl %[givenBack], %[ending]\n\t"                                         \
  "3:\n\t"                                                                   \
  "fstpt (%[point])\n\t"                                                     \
  "fstpt 16(%[point])\n\t"

// Up to `room` (at least 1) Newton iterations from `point`, which receives
// the point reached. Finds the x87 stack empty and leaves it so.
[[gnu::always_inline]] inline NewtonBlock Iterate(const System2& s, long double (&point)[2], int room,
                                                  const long double& tol) {
  int made = 0;
  unsigned ending;
  unsigned within;
  unsigned scratch;
  double zero;  // 0 * the first pivot, a zero of its sign, kept off the stack
  asm volatile(
      "fldt 16(%[point])\n\t"
      "fldt (%[point])\n\t"  // x0 x1
      ".p2align 4\n\t"  // as compilers align their loops
      "1:\n\t"
      ROOTWISE_KERNEL2_INVERSE_AND_F0("")
      "fstp %%st(0)\n\t"
      "setae %b[within]\n\t"  // R01 R11 s0 s1 x0 x1
      ROOTWISE_KERNEL2_F1("")
      // x = x + s.
      "fxch %%st(1)\n\t"
      "faddp %%st, %%st(3)\n\t"
      "fxch %%st(1)\n\t"
      "faddp %%st, %%st(3)\n\t"  // -F1 x0 x1
      "fabs\n\t"
      "fldt %[tol]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"  // x0 x1
      "setae %b[scratch]\n\t"
      "andb %b[scratch], %b[within]\n\t"
      ROOTWISE_KERNEL2_END("")
      : [made] "+r"(made), [ending] "=&r"(ending), [within] "=&q"(within), [scratch] "=&q"(scratch),
        [zero] "=m"(zero)
      : [point] "r"(point), [s] "r"(&s), [room] "r"(room), [tol] "m"(tol), [thr] "m"(kPivotThreshold),
        [T] "i"(kTwice), [L] "i"(kLin), [Q] "i"(kQuad), [C] "i"(kCons), [exhausted] "i"(kExhausted),
        [withinEnd] "i"(kWithin), [givenBack] "i"(kGivenBack)
      : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return {made, ending == kWithin, ending == kGivenBack};
}

// A copy of the top of the stack written out, to `where`.
#define ROOTWISE_KERNEL2_KEEP(where) "fld %%st(0)\n\tfstpt " where "\n\t"

// Up to `room` (at least 1) iterations of Newton's method with the
// backtracking line search from `point`, as long as each full step passes
// the sufficient decrease: each tries x + s, and takes it. When one fails,
// the iteration is left begun for the driver to halve, with the point it
// started from in `point`, and its residuals and step there in f and
// `step`. Finds the x87 stack empty and leaves it so.
[[gnu::always_inline]] inline fast_newton::SearchBlock FullSteps(const System2& s, long double (&point)[2], int room,
                                                                const long double& tol, long double (&step)[2],
                                                                long double (&f)[2]) {
  int made = 0;
  unsigned ending;
  unsigned within;
  unsigned scratch;
  double zero;         // as Newton's kernel keeps it
  long double square;  // F0^2, while F1 is made
  asm volatile(
      "fldt 16(%[point])\n\t"
      "fldt (%[point])\n\t"  // x0 x1
      ".p2align 4\n\t"
      "1:\n\t"
      ROOTWISE_KERNEL2_INVERSE_AND_F0(ROOTWISE_KERNEL2_KEEP("(%[f])"))
      "setae %b[within]\n\t"
      "fmul %%st(0), %%st\n\t"
      "fstpt %[square]\n\t"  // R01 R11 s0 s1 x0 x1
      ROOTWISE_KERNEL2_F1(ROOTWISE_KERNEL2_KEEP("16(%[f])"))
      "fabs\n\t"
      "fldt %[tol]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "setae %b[scratch]\n\t"
      "andb %b[scratch], %b[within]\n\t"
      // phi(x) = (F1^2 + F0^2) 0.5 and the full step's threshold
      // kFullStepShare phi(x).
      "fmul %%st(0), %%st\n\t"
      "fldt %[square]\n\t"
      "faddp\n\t"
      "fmull %[half]\n\t"
      "fldt %[share]\n\t"
      "fmulp\n\t"  // thr s0 s1 x0 x1
      // The trial t = 1 s + x, the step written out on the way.
      "fxch %%st(1)\n\t"
      "fld %%st(0)\n\t"
      "fadd %%st(4), %%st\n\t"
      "fxch %%st(1)\n\t"
      "fstpt (%[step])\n\t"  // t0 thr s1 x0 x1
      "fxch %%st(2)\n\t"
      "fld %%st(0)\n\t"
      "fadd %%st(5), %%st\n\t"
      "fxch %%st(1)\n\t"
      "fstpt 16(%[step])\n\t"  // t1 thr t0 x0 x1
      // F0 at t, squared.
      "fld %%st(2)\n\t"
      "fmull %c[Q](%[s])\n\t"
      "fmul %%st(3), %%st\n\t"
      "faddl %c[C](%[s])\n\t"
      "fld %%st(3)\n\t"
      "fmull %c[L](%[s])\n\t"
      "faddp\n\t"
      "fld %%st(1)\n\t"
      "fmull %c[Q]+8(%[s])\n\t"
      "fmul %%st(2), %%st\n\t"
      "faddp\n\t"
      "fld %%st(1)\n\t"
      "fmull %c[L]+8(%[s])\n\t"
      "faddp\n\t"
      "fmul %%st(0), %%st\n\t"  // F0t^2 t1 thr t0 x0 x1
      // F1 at t, squared, and phi(t).
      "fld %%st(3)\n\t"
      "fmull %c[Q]+16(%[s])\n\t"
      "fmul %%st(4), %%st\n\t"
      "faddl %c[C]+8(%[s])\n\t"
      "fld %%st(4)\n\t"
      "fmull %c[L]+16(%[s])\n\t"
      "faddp\n\t"
      "fld %%st(2)\n\t"
      "fmull %c[Q]+24(%[s])\n\t"
      "fmul %%st(3), %%st\n\t"
      "faddp\n\t"
      "fld %%st(2)\n\t"
      "fmull %c[L]+24(%[s])\n\t"
      "faddp\n\t"
      "fmul %%st(0), %%st\n\t"
      "faddp\n\t"
      "fmull %[half]\n\t"  // phi(t) t1 thr t0 x0 x1
      // Taken when thr >= phi(t); a NaN sets the carry and fails.
      "fxch %%st(2)\n\t"
      "fcomip %%st(2), %%st\n\t"
      "fstp %%st(1)\n\t"  // t1 t0 x0 x1
      "jb 6f\n\t"
      "fstp %%st(3)\n\t"
      "fstp %%st(1)\n\t"  // t0 t1, the new point
      // The full step failed (6): the point is kept for the halvings.
      ROOTWISE_KERNEL2_END("6:\n\t"
                           "fstp %%st(0)\n\t"
                           "fstp %%st(0)\n\t"
                           "movl %[halving], %[ending]\n\t"
                           "jmp 3f\n\t")
      : [made] "+r"(made), [ending] "=&r"(ending), [within] "=&q"(within), [scratch] "=&q"(scratch),
        [zero] "=m"(zero), [square] "=m"(square)
      : [point] "r"(point), [step] "r"(step), [f] "r"(f), [s] "r"(&s), [room] "r"(room), [tol] "m"(tol),
        [thr] "m"(kPivotThreshold), [half] "m"(kHalf), [share] "m"(kFullStepShare), [T] "i"(kTwice),
        [L] "i"(kLin), [Q] "i"(kQuad), [C] "i"(kCons), [exhausted] "i"(kExhausted), [withinEnd] "i"(kWithin),
        [givenBack] "i"(kGivenBack), [halving] "i"(kHalving)
      : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return {made, ending == kWithin, ending == kGivenBack, ending == kHalving};
}

#undef ROOTWISE_KERNEL2_KEEP
#undef ROOTWISE_KERNEL2_INVERSE_AND_F0
#undef ROOTWISE_KERNEL2_F1
#undef ROOTWISE_KERNEL2_END

// The system of two equations with double coefficients, as the fast path's
// loop sees it: with Newton's kernel offered.
struct System2WithKernel {
  const System2& s;

  [[gnu::always_inline]] void Residuals(const long double (&x)[2], long double (&f)[2]) const { s.Residuals(x, f); }
  [[gnu::always_inline]] void Jacobian(const long double (&x)[2], long double (&J)[2][2]) const { s.Jacobian(x, J); }
  [[gnu::always_inline]] NewtonBlock Iterations(long double (&point)[2], int room,
                                                      const long double& tol) const {
    return Iterate(s, point, room, tol);
  }
};

// The same system as the line search's loop sees it: with the bound of its
// halvings, and the kernel of its full steps offered.
struct System2WithSearchKernel {
  const System2& s;

  [[gnu::always_inline]] void Residuals(const long double (&x)[2], long double (&f)[2]) const { s.Residuals(x, f); }
  [[gnu::always_inline]] void Jacobian(const long double (&x)[2], long double (&J)[2][2]) const { s.Jacobian(x, J); }
  [[gnu::always_inline]] void Curvature(const long double (&step)[2], long double (&q)[2]) const {
    s.Curvature(step, q);
  }
  [[gnu::always_inline]] long double CoefficientSum() const { return s.CoefficientSum(); }
  [[gnu::always_inline]] fast_newton::SearchBlock FullSteps(long double (&point)[2], int room, const long double& tol,
                                                            long double (&step)[2], long double (&f)[2]) const {
    return quadratic_kernel::FullSteps(s, point, room, tol, step, f);
  }
};

}  // namespace quadratic_kernel
