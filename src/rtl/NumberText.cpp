#include "rtl/NumberText.h"
