// Hand-made DEVMODE records of the build, written byte by byte at the
// offsets of the published layouts, so that the library's record types and
// functions are checked against those layouts rather than against
// themselves. The public part is DEVMODEA (156 bytes) in the 8-bit build and
// DEVMODEW (220 bytes) in the UTF-16 build; private offsets count from its
// end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace vqxtest {

// Offsets of the public fields in the build's width.
struct PublicOffsets {
  static constexpr size_t kName = 32 * sizeof(TCHAR);  // dmDeviceName, dmFormName
  static constexpr size_t kSpecVersion = kName;
  static constexpr size_t kDriverVersion = kName + 2;
  static constexpr size_t kSize = kName + 4;
  static constexpr size_t kDriverExtra = kName + 6;
  static constexpr size_t kFields = kName + 8;
  static constexpr size_t kOrientation = kName + 12;
  static constexpr size_t kPaperSize = kName + 14;
  static constexpr size_t kPaperLength = kName + 16;
  static constexpr size_t kPaperWidth = kName + 18;
  static constexpr size_t kScale = kName + 20;
  static constexpr size_t kCopies = kName + 22;
  static constexpr size_t kDefaultSource = kName + 24;
  static constexpr size_t kPrintQuality = kName + 26;
  static constexpr size_t kColor = kName + 28;
  static constexpr size_t kDuplex = kName + 30;
  static constexpr size_t kYResolution = kName + 32;
  static constexpr size_t kTTOption = kName + 34;
  static constexpr size_t kCollate = kName + 36;
  static constexpr size_t kFormName = kName + 38;
  static constexpr size_t kLogPixels = 2 * kName + 38;
  static constexpr size_t kBitsPerPel = 2 * kName + 40;
  static constexpr size_t kPublicSize = 2 * kName + 92;
};

class DevModeBytes {
 public:
  // A public part of the build (dmSpecVersion 0x0401, dmSize the public
  // size, dmDriverExtra `driverExtra`) and `driverExtra` zero bytes.
  explicit DevModeBytes(int driverExtra);
  // The same bytes, copied from a record in memory.
  DevModeBytes(const void* record, size_t size);

  DevModeBytes& PublicWord(size_t offset, WORD value);
  DevModeBytes& PublicDword(size_t offset, DWORD value);
  // ASCII text with its terminator, in the build's width.
  DevModeBytes& PublicText(size_t offset, const std::string& ascii);
  // Signature and layout version at private offsets 0 and 2.
  DevModeBytes& Header(WORD signature, WORD version);
  DevModeBytes& PrivateWord(size_t offset, WORD value);
  DevModeBytes& PrivateDword(size_t offset, DWORD value);
  // ASCII text with its terminator, 8-bit or UTF-16.
  DevModeBytes& PrivateText(size_t offset, const std::string& ascii, bool wide);

  WORD PublicWordAt(size_t offset) const;
  DWORD PublicDwordAt(size_t offset) const;
  WORD PrivateWordAt(size_t offset) const;
  DWORD PrivateDwordAt(size_t offset) const;
  // ASCII text of the build's width at a public offset, and 8-bit ASCII
  // text at a private offset.
  std::string PublicTextAt(size_t offset) const;
  std::string PrivateTextAt(size_t offset) const;

  const std::vector<BYTE>& Bytes() const { return bytes_; }
  const BYTE* Data() const { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }

 private:
  void Put(size_t offset, DWORD value, int width);
  DWORD Get(size_t offset, int width) const;

  std::vector<BYTE> bytes_;
};

}  // namespace vqxtest
