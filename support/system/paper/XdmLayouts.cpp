// Recognition of a DEVMODE's private layout, in memory and in outside bytes.
#include "support/system/paper/XdmLayouts.h"

#include <cstring>

#include "support/base/ByteOrder.h"
#include "support/system/paper/DevModeRecords.h"

namespace {

// Sizes by version in this build; version 3 also accepts kWideV3Size.
#ifdef UNICODE
constexpr int kLayoutSizes[] = {158, 154, 678, 356, 356, kXdmPrivateSize};
#else
constexpr int kLayoutSizes[] = {94, 90, 354, 356, 356, kXdmPrivateSize};
#endif
constexpr int kLayoutCount = static_cast<int>(sizeof kLayoutSizes / sizeof kLayoutSizes[0]);
constexpr int kWideV3Size = 680;
static_assert(kLayoutCount == kXdmLayoutVersion + 1, "one size per version up to the current one");

// `priv` holds `driverExtra` bytes. The outputs are already 0 and -1.
void RecogniseLayout(const BYTE* priv, WORD driverExtra, int* privateSize, int* version) {
  // The length test must come first: only from 4 bytes on are the signature at offset 0 and the
  // version at offset 2 both there to read.
  if (driverExtra <= 3 || LoadLittleEndian16(priv) != kXdmSignature) return;
  const int found = LoadLittleEndian16(priv + 2);
  // The version comes from an unsigned 16-bit load and cannot be negative, so this one upper bound
  // keeps the table index below in range.
  if (found >= kLayoutCount) return;
  // In either build version 2 with 356 bytes is refused although 356 is a known size, because the
  // size must belong to the version found.
  const bool sizeMatches = driverExtra == kLayoutSizes[found] || (found == 3 && driverExtra == kWideV3Size);
  if (!sizeMatches) return;
  if (privateSize) *privateSize = driverExtra;
  if (version) *version = found;
}

void ClearOutputs(int* privateSize, int* version) {
  if (privateSize) *privateSize = 0;
  if (version) *version = -1;
}

}  // namespace

int GetPrivateLayoutSize(int version) { return version >= 0 && version < kLayoutCount ? kLayoutSizes[version] : -1; }

bool PrivateLayoutHasWideStrings(int privateSize, int version) {
  // Version 3 is judged by its size and not by the build, since both builds accept both of its
  // sizes.
  if (version == 3) return privateSize == kWideV3Size;
#ifdef UNICODE
  return version >= 0 && version <= 2;
#else
  return false;
#endif
}

BOOL GetPrivateDevModeLayout(const DEVMODE* devMode, int* privateSize, int* version) {
  // RecogniseLayout writes only on a match, so clearing here is what gives each early return its 0
  // and -1.
  ClearOutputs(privateSize, version);
  if (!IsValidDevMode(devMode)) return 0;
  RecogniseLayout(reinterpret_cast<const BYTE*>(devMode) + sizeof(DEVMODE), devMode->dmDriverExtra, privateSize,
                  version);
  return 1;
}

BOOL GetPrivateDevModeLayoutInBytes(const BYTE* data, size_t size, int* privateSize, int* version) {
  ClearOutputs(privateSize, version);
  // This must precede the field loads and the subtraction below, which is unsigned and would wrap
  // for a shorter span.
  if (!data || size < sizeof(DEVMODE)) return 0;
  if (LoadLittleEndian16(data + offsetof(DEVMODE, dmSize)) != sizeof(DEVMODE)) return 0;
  const WORD driverExtra = LoadLittleEndian16(data + offsetof(DEVMODE, dmDriverExtra));
  // With 620 announced bytes, a span of sizeof(DEVMODE) + 619 is refused and one of
  // sizeof(DEVMODE) + 620 passes.
  if (size - sizeof(DEVMODE) < driverExtra) return 0;
  RecogniseLayout(data + sizeof(DEVMODE), driverExtra, privateSize, version);
  return 1;
}

BOOL ReadXdmFromBytes(const BYTE* data, size_t size, XDM& out) {
  int privateSize;
  int version;
  if (!GetPrivateDevModeLayoutInBytes(data, size, &privateSize, &version)) return 0;
  // A recognised version 5 implies a private part of exactly kXdmPrivateSize bytes inside the
  // span, which is what keeps the memcpy below within `data`.
  if (version != kXdmLayoutVersion) return 0;
  static_assert(sizeof(XDM) == sizeof(DEVMODE) + kXdmPrivateSize, "a version-5 DEVMODE is an XDM");
  std::memcpy(&out, data, sizeof(XDM));
  return 1;
}
