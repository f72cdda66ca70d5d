// A small module for the module tests: an export to call, and a LoadLibrary
// made from inside a module, which searches that module's folder.
#include "platform/kernel/module.h"

extern "C" __attribute__((visibility("default"))) int VqxTestAdd(int a, int b) { return a + b; }

extern "C" __attribute__((visibility("default"))) HMODULE VqxTestLoad(const char* name) { return LoadLibrary(name); }

// Exported by number as well: ordinal 7 is VqxTestAdd.
extern "C" __attribute__((visibility("default")))
const VqxOrdinalExport VqxOrdinals[] = {{7, "VqxTestAdd"}, {0, nullptr}};
