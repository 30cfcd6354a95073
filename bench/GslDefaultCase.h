#pragma once
// The default case, x^2 + y^2 - 4 = 0 and x^2 - y - 1 = 0, for GSL's Newton
// solver: the yardstick the solver and the basin maps are measured against.

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_vector.h>

namespace gsl_default_case {

inline int F(const gsl_vector* v, void*, gsl_vector* f) {
  const double x = gsl_vector_get(v, 0), y = gsl_vector_get(v, 1);
  gsl_vector_set(f, 0, x * x + y * y - 4);
  gsl_vector_set(f, 1, x * x - y - 1);
  return GSL_SUCCESS;
}

inline int Df(const gsl_vector* v, void*, gsl_matrix* j) {
  const double x = gsl_vector_get(v, 0), y = gsl_vector_get(v, 1);
  gsl_matrix_set(j, 0, 0, 2 * x);
  gsl_matrix_set(j, 0, 1, 2 * y);
  gsl_matrix_set(j, 1, 0, 2 * x);
  gsl_matrix_set(j, 1, 1, -1);
  return GSL_SUCCESS;
}

inline int Fdf(const gsl_vector* v, void* p, gsl_vector* f, gsl_matrix* j) {
  F(v, p, f);
  return Df(v, p, j);
}

inline gsl_multiroot_function_fdf System() { return {F, Df, Fdf, 2, nullptr}; }

}  // namespace gsl_default_case
