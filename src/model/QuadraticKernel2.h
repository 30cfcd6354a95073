#pragma once
// The iterations of the fast path for two equations with coefficients that
// are doubles, written for the x87 unit by hand. The compiler's allocation
// of the eight-register stack spills several values of every iteration to
// memory and reads them straight back, which costs more than the arithmetic;
// here every value stays on the stack.
//
// Each operation is one that the fast path's loop makes on the same
// operands, so the results are the same to the bit; only commutative
// operations have their operands swapped. Where the loop would take a rarer
// way (a pivot at or below the threshold, or an elimination the threshold
// skips) the kernel gives the iteration back undone: what it computed of it
// the loop computes again, so it raises no flag the loop would not.
//
// Divisions are written only in the form that divides the top of the stack
// (fdiv %st(i), %st): the forms into another register are the ones whose
// AT&T names assemblers swap.

#include <cstddef>
#include <cstdint>

#include "model/QuadraticFastPath.h"
#include "numeric/NewtonFast.h"
#include "numeric/UMatrix.h"

namespace quadratic_kernel {

using System2 = FastQuadratics<2, double>;
static_assert(sizeof(long double) == 16 && sizeof(double) == 8);

// Where the coefficients lie, in bytes from the system's start: the kernel
// reads them there, through one register for all of them.
inline constexpr std::size_t kQuad = offsetof(System2, quad);
inline constexpr std::size_t kTwice = offsetof(System2, twice);
inline constexpr std::size_t kLin = offsetof(System2, lin);
inline constexpr std::size_t kCons = offsetof(System2, cons);

// The endings as the kernel sets them in `ending`.
inline constexpr unsigned kExhausted = 0;  // all the iterations asked for were made
inline constexpr unsigned kWithin = 1;     // the last one made was within the tolerance
inline constexpr unsigned kGivenBack = 2;  // the next one is left to the driver

// Up to `room` (at least 1) iterations from `point`, which receives the point
// reached. Finds the x87 stack empty and leaves it so.
[[gnu::always_inline]] inline NewtonBlock Iterate(const System2& s, long double (&point)[2], int room,
                                                         const long double& tol) {
  int made = 0;
  unsigned ending;
  unsigned within;
  unsigned scratch;
  double zero;  // 0 * the first pivot, a zero of its sign, kept off the stack
  // The stack is shown after each group, top first.
  asm volatile(
      "fldt 16(%[point])\n\t"
      "fldt (%[point])\n\t"  // x0 x1
      ".p2align 4\n\t"  // as compilers align their loops
      "1:\n\t"
      // The Jacobian's first column and the first pivot: a = 2 q00 x0 + l00.
      "fld %%st(0)\n\t"
      "fmull %c[T00](%[s])\n\t"
      "faddl %c[L00](%[s])\n\t"  // a x0 x1
      "fld %%st(0)\n\t"
      "fabs\n\t"
      "fldt %[thr]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "ja 9f\n\t"  // |a| below the threshold
      // W01 = b / a, with b = 2 q01 x1 + l01; R00 = 1 / a; R01 = 0 * a.
      "fld %%st(2)\n\t"
      "fmull %c[T01](%[s])\n\t"
      "faddl %c[L01](%[s])\n\t"
      "fdiv %%st(1), %%st\n\t"  // W01 a x0 x1
      "fld1\n\t"
      "fdiv %%st(2), %%st\n\t"  // R00 W01 a x0 x1
      "fldz\n\t"
      "fmul %%st(3), %%st\n\t"
      "fstpl %[zero]\n\t"
      "fstp %%st(2)\n\t"
      "fxch %%st(1)\n\t"  // R00 W01 x0 x1
      // The second row, if c = 2 q10 x0 + l10 is above the threshold:
      // f = -c; W11 = f W01 + d, with d = 2 q11 x1 + l11; R10 = f R00 + 0.
      "fld %%st(2)\n\t"
      "fmull %c[T10](%[s])\n\t"
      "faddl %c[L10](%[s])\n\t"  // c R00 W01 x0 x1
      "fld %%st(0)\n\t"
      "fabs\n\t"
      "fldt %[thr]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "jae 8f\n\t"
      "jp 8f\n\t"
      "fchs\n\t"  // f R00 W01 x0 x1
      "fld %%st(4)\n\t"
      "fmull %c[T11](%[s])\n\t"
      "faddl %c[L11](%[s])\n\t"
      "fld %%st(1)\n\t"
      "fmul %%st(4), %%st\n\t"
      "faddp\n\t"  // W11 f R00 W01 x0 x1
      "fxch %%st(1)\n\t"
      "fmul %%st(2), %%st\n\t"
      "fldz\n\t"
      "faddp\n\t"  // R10 W11 R00 W01 x0 x1
      // The second pivot: R10 = R10 / W11; R11 = 1 / W11.
      "fld %%st(1)\n\t"
      "fabs\n\t"
      "fldt %[thr]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "ja 7f\n\t"  // |W11| below the threshold
      "fdiv %%st(1), %%st\n\t"
      "fld1\n\t"
      "fdiv %%st(2), %%st\n\t"
      "fstp %%st(2)\n\t"  // R10 R11 R00 W01 x0 x1
      // The first row, if W01 is above the threshold: g = -W01;
      // R00 = g R10 + R00; R01 = g R11 + (0 * a).
      "fld %%st(3)\n\t"
      "fabs\n\t"
      "fldt %[thr]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "jae 7f\n\t"
      "jp 7f\n\t"
      "fxch %%st(3)\n\t"
      "fchs\n\t"  // g R11 R00 R10 x0 x1
      "fld %%st(3)\n\t"
      "fmul %%st(1), %%st\n\t"
      "faddp %%st, %%st(3)\n\t"
      "fmul %%st(1), %%st\n\t"
      "faddl %[zero]\n\t"  // R01 R11 R00 R10 x0 x1
      // F0 = ((q00 x0) x0 + k0) + l00 x0, then ((q01 x1) x1 + F0) + l01 x1.
      "fld %%st(4)\n\t"
      "fmull %c[Q00](%[s])\n\t"
      "fmul %%st(5), %%st\n\t"
      "faddl %c[C0](%[s])\n\t"
      "fld %%st(5)\n\t"
      "fmull %c[L00](%[s])\n\t"
      "faddp\n\t"
      "fld %%st(6)\n\t"
      "fmull %c[Q01](%[s])\n\t"
      "fmul %%st(7), %%st\n\t"
      "faddp\n\t"
      "fld %%st(6)\n\t"
      "fmull %c[L01](%[s])\n\t"
      "faddp\n\t"  // F0 R01 R11 R00 R10 x0 x1
      // The step's first terms: s0 = R00 (-F0) + 0; s1 = R10 (-F0) + 0.
      "fchs\n\t"
      "fmul %%st, %%st(3)\n\t"
      "fmul %%st, %%st(4)\n\t"
      "fldz\n\t"
      "fadd %%st, %%st(4)\n\t"
      "faddp %%st, %%st(5)\n\t"  // -F0 R01 R11 s0 s1 x0 x1
      "fabs\n\t"
      "fldt %[tol]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "setae %b[within]\n\t"  // R01 R11 s0 s1 x0 x1
      // F1 = ((q10 x0) x0 + k1) + l10 x0, then ((q11 x1) x1 + F1) + l11 x1.
      "fld %%st(4)\n\t"
      "fmull %c[Q10](%[s])\n\t"
      "fmul %%st(5), %%st\n\t"
      "faddl %c[C1](%[s])\n\t"
      "fld %%st(5)\n\t"
      "fmull %c[L10](%[s])\n\t"
      "faddp\n\t"
      "fld %%st(6)\n\t"
      "fmull %c[Q11](%[s])\n\t"
      "fmul %%st(7), %%st\n\t"
      "faddp\n\t"
      "fld %%st(6)\n\t"
      "fmull %c[L11](%[s])\n\t"
      "faddp\n\t"  // F1 R01 R11 s0 s1 x0 x1
      // s0 = R01 (-F1) + s0; s1 = R11 (-F1) + s1; x = x + s.
      "fchs\n\t"
      "fmul %%st, %%st(1)\n\t"
      "fmul %%st, %%st(2)\n\t"
      "fxch %%st(1)\n\t"
      "faddp %%st, %%st(3)\n\t"
      "fxch %%st(1)\n\t"
      "faddp %%st, %%st(3)\n\t"  // -F1 s0 s1 x0 x1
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
      "addl $1, %[made]\n\t"
      "testb %b[within], %b[within]\n\t"
      "jnz 2f\n\t"
      "cmpl %[made], %[room]\n\t"
      "jg 1b\n\t"
      "movl %[exhausted], %[ending]\n\t"
      "jmp 3f\n\t"
      "2:\n\t"
      "movl %[withinEnd], %[ending]\n\t"
      "jmp 3f\n\t"
      // Given back: the values of the iteration are dropped, the point kept.
      "7:\n\t"
      "fstp %%st(0)\n\t"
      "8:\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "9:\n\t"
      "fstp %%st(0)\n\t"
      "movl %[givenBack], %[ending]\n\t"
      "3:\n\t"
      "fstpt (%[point])\n\t"
      "fstpt 16(%[point])\n\t"
      : [made] "+r"(made), [ending] "=&r"(ending), [within] "=&q"(within), [scratch] "=&q"(scratch),
        [zero] "=m"(zero)
      : [point] "r"(point), [s] "r"(&s), [room] "r"(room), [tol] "m"(tol), [thr] "m"(kPivotThreshold),
        [T00] "i"(kTwice), [T01] "i"(kTwice + 8), [T10] "i"(kTwice + 16), [T11] "i"(kTwice + 24),
        [L00] "i"(kLin), [L01] "i"(kLin + 8), [L10] "i"(kLin + 16), [L11] "i"(kLin + 24),
        [Q00] "i"(kQuad), [Q01] "i"(kQuad + 8), [Q10] "i"(kQuad + 16), [Q11] "i"(kQuad + 24),
        [C0] "i"(kCons), [C1] "i"(kCons + 8), [exhausted] "i"(kExhausted), [withinEnd] "i"(kWithin),
        [givenBack] "i"(kGivenBack)
      : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return {made, ending == kWithin, ending == kGivenBack};
}

// The system of two equations with double coefficients, as the fast path's
// loop sees it: with the kernel offered.
struct System2WithKernel {
  const System2& s;

  [[gnu::always_inline]] void Residuals(const long double (&x)[2], long double (&f)[2]) const { s.Residuals(x, f); }
  [[gnu::always_inline]] void Jacobian(const long double (&x)[2], long double (&J)[2][2]) const { s.Jacobian(x, J); }
  [[gnu::always_inline]] NewtonBlock Iterations(long double (&point)[2], int room,
                                                      const long double& tol) const {
    return Iterate(s, point, room, tol);
  }
};

}  // namespace quadratic_kernel
