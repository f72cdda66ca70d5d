// Checks of DEVMODE records of the build.
#include "support/paper/DevModeRecords.h"

#include "platform/kernel/memory_probe.h"

bool IsValidDevMode(const DEVMODE* devMode) {
  if (!devMode || IsBadReadPtr(devMode, sizeof(DEVMODE))) return false;
  if (devMode->dmSize != sizeof(DEVMODE)) return false;
  return !IsBadReadPtr(devMode, sizeof(DEVMODE) + devMode->dmDriverExtra);
}
