// Checks of DEVMODE records of the build.
#include "support/system/paper/DevModeRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/kernel/memory_probe.h"
#include "support/system/HeapMemory.h"

namespace {

// The runs of fields that are the same in both forms.
constexpr size_t kSpecToCollateA = offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion);
// The two runs hold plain numbers, so Convert can copy them as bytes. What differs between the
// forms is the two 32-character names: 32 + 38 + 32 + 54 = 156 bytes against 64 + 38 + 64 + 54 =
// 220.
constexpr size_t kLogPixelsToEndA = sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels);
static_assert(kSpecToCollateA == 38 && kLogPixelsToEndA == 54, "DEVMODE runs");
static_assert(offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion) == kSpecToCollateA);
static_assert(sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels) == kLogPixelsToEndA);

template <typename From>
bool Holds(const From* devMode, size_t size) {
  // The size test comes first, so dmSize is read only from bytes that are there and the
  // subtraction cannot wrap. With 620 private bytes a DEVMODEA needs a size of at least 776.
  return devMode && size >= sizeof(From) && devMode->dmSize == sizeof(From) &&
         size - sizeof(From) >= devMode->dmDriverExtra;
}

void NameToWide(const BYTE* bytes, WCHAR* to) {
  const char* from = reinterpret_cast<const char*>(bytes);
  // A name may fill its field without a terminator, so the scan is bounded by the field.
  const std::string name(from, strnlen(from, CCHDEVICENAME));
  const std::u16string wide = platform::Utf16FromAnsi(name);
  const size_t count = std::min<size_t>(wide.size(), CCHDEVICENAME - 1);
  // Zeroing the field first supplies the terminator, as at most 31 characters follow.
  std::fill_n(to, CCHDEVICENAME, WCHAR{0});
  std::copy_n(wide.data(), count, to);
}

void NameToAnsi(const WCHAR* from, BYTE* to) {
  size_t length = 0;
  while (length < CCHDEVICENAME && from[length]) ++length;
  std::string ansi = platform::AnsiFromUtf16(std::u16string_view(from, length));
  size_t count = std::min<size_t>(ansi.size(), CCHDEVICENAME - 1);
  // Never half a double-byte character at the cut.
  if (count < ansi.size()) {
    // Steps over whole characters up to the cut. With count 31 and a lead byte at index 30, i goes
    // from 30 to 32, past the cut, and count drops to 30.
    size_t i = 0;
    while (i < count) i += IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) ? 2 : 1;
    if (i > count) count -= 1;
  }
  std::fill_n(to, CCHDEVICENAME, BYTE{0});
  std::copy_n(reinterpret_cast<const BYTE*>(ansi.data()), count, to);
}

template <typename To, typename From, typename Name>
To* Convert(const From* from, size_t size, Name name) {
  if (!Holds(from, size)) return nullptr;
  auto* to = static_cast<To*>(AllocMem(sizeof(To) + from->dmDriverExtra, TRUE));
  if (!to) return nullptr;
  name(from->dmDeviceName, to->dmDeviceName);
  std::memcpy(&to->dmSpecVersion, &from->dmSpecVersion, kSpecToCollateA);
  // dmSize lies inside the run just copied and still has the source's value, so it is set after
  // the copy; dmDriverExtra is right as copied.
  to->dmSize = sizeof(To);
  name(from->dmFormName, to->dmFormName);
  std::memcpy(&to->dmLogPixels, &from->dmLogPixels, kLogPixelsToEndA);
  std::memcpy(reinterpret_cast<BYTE*>(to) + sizeof(To), reinterpret_cast<const BYTE*>(from) + sizeof(From),
              from->dmDriverExtra);
  return to;
}

}  // namespace

bool IsValidDevMode(const DEVMODE* devMode) {
  // The fixed part is probed before dmSize and dmDriverExtra are read from it; the second probe
  // then covers the private bytes they announce.
  if (!devMode || IsBadReadPtr(devMode, sizeof(DEVMODE))) return false;
  if (devMode->dmSize != sizeof(DEVMODE)) return false;
  return !IsBadReadPtr(devMode, sizeof(DEVMODE) + devMode->dmDriverExtra);
}

bool EqualDevModes(const DEVMODE* a, const DEVMODE* b) {
  if (!IsValidDevMode(a) || !IsValidDevMode(b)) return false;
  if (a->dmSize != b->dmSize || a->dmDriverExtra != b->dmDriverExtra) return false;
  // Bytes are compared, not texts: two names that differ only behind their terminators make the
  // records unequal.
  return std::memcmp(a, b, static_cast<size_t>(a->dmSize) + a->dmDriverExtra) == 0;
}

DEVMODEW* DevModeAToW(const DEVMODEA* devMode, size_t size) { return Convert<DEVMODEW>(devMode, size, NameToWide); }

DEVMODEA* DevModeWToA(const DEVMODEW* devMode, size_t size) { return Convert<DEVMODEA>(devMode, size, NameToAnsi); }
