#include "numeric/UNewtonMulti.h"
