#include "ui/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

// Fontconfig loads its configuration once per process and is safe to enter
// from several threads: a caller that comes while this load is still running
// loads its own copy and keeps whichever finished first.
TFontWarmUp::TFontWarmUp() : loader_([] { FcInit(); }) {}

TFontWarmUp::~TFontWarmUp() { loader_.join(); }
