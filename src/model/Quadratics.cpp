#include "model/Quadratics.h"
