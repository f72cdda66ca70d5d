// The entry point of the driver module vqxgrafk: the graphics driver for a
// system where it cannot write files. Its devices send their output into
// the print job (a pre-file header, then the record stream with fix-up
// lists), which the spooler-side library vqxuser1 turns into the job file;
// otherwise its loading and unloading are those of vqxgraf1.
#include "driver/graphics/DriverPdev.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetKernelRoad(true);
    return InitProductInfo(instance) != nullptr ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) FreeResourceLibrary();
  return TRUE;
}
