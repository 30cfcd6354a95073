#include "model/EquationText.h"
