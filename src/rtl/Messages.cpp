#include "rtl/Messages.h"
