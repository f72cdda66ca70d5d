// The module state of the class library: the module whose resources
// (dialog templates, menus, strings) the classes load.
//
// The platform is one library for the whole process, so there is one state
// per process: the module that set the handle last is the one whose
// resources every class loads. Null until set; the classes then load from
// the program. Any thread; a reader sees the last value set.
#pragma once

#include "platform/base/types.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
