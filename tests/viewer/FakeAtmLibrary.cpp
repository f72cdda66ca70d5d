// A stand-in for Adobe Type Manager's library: running, and every font it
// is asked about is one of its Type 1 fonts. The tests put it beside a copy
// of the viewer library under the name the binding loads ("ATMLIB").
#define FAKE_ATM_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_ATM_EXPORT int ATMProperlyLoaded() { return 1; }
FAKE_ATM_EXPORT int ATMFontSelected(void*) { return 1; }
FAKE_ATM_EXPORT int ATMFinish() { return 0; }
