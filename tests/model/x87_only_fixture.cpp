// Object code that the x87-only check must refuse: SSE arithmetic, or a call
// to a function defined elsewhere. Compiled once for each.

#include <cstdio>

#if defined(FIXTURE_SSE)
double Average(double a, double b) { return (a + b) / 2; }
#elif defined(FIXTURE_CALL)
long double Shown(long double a) {
  std::printf("%Lg\n", a);
  return a * a;
}
#endif
