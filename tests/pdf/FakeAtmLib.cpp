// A stand-in for Adobe Type Manager's library "ATMLIB", for the tests of
// where the binding loads it from: a manager that is running and takes
// every font for one of its own.
#include "platform/base/types.h"

#define FAKE_ATM_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_ATM_EXPORT int ATMProperlyLoaded() { return 1; }
FAKE_ATM_EXPORT int ATMFontSelected(HDC) { return 1; }
FAKE_ATM_EXPORT int ATMFinish() { return 0; }
