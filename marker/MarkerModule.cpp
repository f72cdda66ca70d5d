// The marker library vqxent1a: installed with the product and listed among
// its files, loaded by none of it. Its entry point is all it has.
#include "platform/base/types.h"

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
