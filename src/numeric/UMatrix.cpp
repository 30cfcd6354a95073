#include "numeric/UMatrix.h"
