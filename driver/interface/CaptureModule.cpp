// The entry point of the spooler-side library vqxuser1: its loading runs
// the product's start-up (the product record, the resource library and the
// user's custom papers); its unloading frees the resource library.
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return InitProductInfo(instance) != nullptr ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) FreeResourceLibrary();
  return TRUE;
}
