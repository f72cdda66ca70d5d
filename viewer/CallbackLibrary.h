// The optional callback library of the viewer (the machine's CallbackDll
// setting), loaded by the viewer library's start and freed by its end. Its
// "OnCreateWindowCallback" (one argument: the window) is called for every
// handler window made.
#pragma once

#include "support/system/CDll.h"

// Empty while none is loaded.
CDll& CallbackLibrary();
