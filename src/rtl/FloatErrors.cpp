#include "rtl/FloatErrors.h"
