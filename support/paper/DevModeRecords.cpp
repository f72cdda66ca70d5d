// Checks of DEVMODE records of the build.
#include "support/paper/DevModeRecords.h"

#include <cstddef>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/kernel/memory_probe.h"
#include "support/HeapMemory.h"
#include "support/text/BoundedText.h"

// Validates, compares and converts DEVMODE records with their private bytes. The checks run in
// steps: dmSize and dmDriverExtra are read only once the public part is known to be readable, and
// only then is the full length probed, so 220 + 100 private bytes need 320 readable ones. Both
// conversions share one template that applies the same steps to the source's own width before
// copying.
bool IsValidDevMode(const DEVMODE* devMode) {
  if (!devMode || IsBadReadPtr(devMode, sizeof(DEVMODE))) return false;
  if (devMode->dmSize != sizeof(DEVMODE)) return false;
  return !IsBadReadPtr(devMode, sizeof(DEVMODE) + devMode->dmDriverExtra);
}

namespace {

template <class Record>
bool IsWholeRecord(const Record* devMode) {
  return devMode && !IsBadReadPtr(devMode, sizeof(Record)) && devMode->dmSize == sizeof(Record) &&
         !IsBadReadPtr(devMode, sizeof(Record) + devMode->dmDriverExtra);
}

// The 38 bytes from dmSpecVersion to dmCollate and the 54 from dmLogPixels
// on lie alike in both widths; the names are converted.
template <class From, class To, class Convert>
To* ConvertDevMode(const From* devMode, Convert convert) {
  if (!IsWholeRecord(devMode)) return nullptr;
  auto* out = static_cast<To*>(AllocMem(sizeof(To) + devMode->dmDriverExtra, TRUE));
  if (!out) return nullptr;
  std::memcpy(&out->dmSpecVersion, &devMode->dmSpecVersion, offsetof(From, dmFormName) - offsetof(From, dmSpecVersion));
  std::memcpy(&out->dmLogPixels, &devMode->dmLogPixels, sizeof(From) - offsetof(From, dmLogPixels));
  convert(devMode->dmDeviceName, CCHDEVICENAME, out->dmDeviceName);
  convert(devMode->dmFormName, CCHFORMNAME, out->dmFormName);
  // The first block copy brought the source's dmSize along, so this must come after it: 156
  // becomes 220, or the reverse.
  out->dmSize = sizeof(To);
  std::memcpy(reinterpret_cast<BYTE*>(out) + sizeof(To), reinterpret_cast<const BYTE*>(devMode) + sizeof(From),
              devMode->dmDriverExtra);
  return out;
}

// The names may fill their field without a terminator: they are copied into
// a terminated buffer first.
int NarrowToWide(const BYTE* name, int size, WCHAR* out) {
  // One byte longer than the longest name and zero-filled, so a name using all 32 bytes still
  // ends.
  char whole[CCHDEVICENAME + 1] = {}, bounded[CCHDEVICENAME] = {};
  std::memcpy(whole, name, static_cast<size_t>(size));
  CopyStringBounded(bounded, size, whole);
  int length = MultiByteToWideChar(CP_ACP, 0, bounded, -1, out, size);
  if (length <= 0) out[0] = 0;
  return length;
}

int WideToNarrow(const WCHAR* name, int size, BYTE* out) {
  WCHAR whole[CCHDEVICENAME] = {};
  // Copies at most 31 units, which leaves the last zero of the buffer as terminator.
  std::memcpy(whole, name, static_cast<size_t>(size - 1) * sizeof(WCHAR));
  // In a double-byte code page 31 units take up to 62 bytes plus the terminator, which fits in 64;
  // the cut to the field's size follows afterwards.
  char converted[2 * CCHDEVICENAME] = {};
  int length = WideCharToMultiByte(CP_ACP, 0, whole, -1, converted, sizeof converted, nullptr, nullptr);
  if (length <= 0) converted[0] = 0;
  CopyStringBounded(reinterpret_cast<LPSTR>(out), size, converted);
  return length;
}

}  // namespace

bool EqualDevModes(const DEVMODE* a, const DEVMODE* b) {
  if (!IsValidDevMode(a) || !IsValidDevMode(b)) return false;
  // The length for memcmp comes from `a` alone, so a shorter `b` must be turned away first. Bytes
  // behind a name's terminator count too: equal names with different leftovers compare as
  // different.
  if (a->dmSize != b->dmSize || a->dmDriverExtra != b->dmDriverExtra) return false;
  return std::memcmp(a, b, a->dmSize + a->dmDriverExtra) == 0;
}

DEVMODEW* DevModeAToW(const DEVMODEA* devMode) { return ConvertDevMode<DEVMODEA, DEVMODEW>(devMode, NarrowToWide); }
DEVMODEA* DevModeWToA(const DEVMODEW* devMode) { return ConvertDevMode<DEVMODEW, DEVMODEA>(devMode, WideToNarrow); }
