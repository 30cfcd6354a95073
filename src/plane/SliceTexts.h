#pragma once
// Where a slice of three or four variables lies, and the roots as the
// picture names them: the fixed values ("Z = 1, W = 2"), how far a root
// lies off the slice, and root coordinates with the digits that tell the
// roots apart.

#include <string>
#include <vector>

#include "numeric/UMatrix.h"
#include "plane/Plane.h"

namespace plane {

// The fixed variables of the slice and their values, in variable order:
// "Z = 1, W = 2"; empty for one and two variables, which have no slice.
std::string SliceText(const PlaneSlice& slice);

// The Euclidean distance from X to the slice, over the fixed variables (0
// for one and two variables).
long double OffSliceDistance(const PlaneSlice& slice, const TVector& X);

// True when X lies on the slice: each fixed coordinate within the bound at
// which two polished end points are one root (BasinMap's SameRoot at
// kPolishTolerance), so that a root found from the slice's own point counts
// as on it.
bool OnSlice(const PlaneSlice& slice, const TVector& X);

// "0.5 off the slice" for a root off it, else empty.
std::string OffSliceText(const PlaneSlice& slice, const TVector& X);

// A value at `digits` significant digits in the general form ("1.5",
// "-2.5e-05"); at six, ShortNumber's text.
std::string SignificantText(long double value, int digits);

// Each root's coordinates, entries 1 to n: "(1.51749, 1.30278)" at six
// significant digits, or at the fewest digits (up to 21) at which no two
// roots print alike.
std::vector<std::string> RootTexts(const std::vector<TVector>& roots, int n);

}  // namespace plane
