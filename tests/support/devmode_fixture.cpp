/*
 * Builds and reads device mode records as a plain byte vector. Setters and getters pass through
 * one bounds-checked pair, Put and Get, which fixes the byte order; the private variants first add
 * the public size to the offset. Setters return the object so that calls can be chained.
 */
#include "tests/support/devmode_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vqxtest {

// The vector starts zeroed, so whatever is not set here or by a later setter reads as 0.
DevModeBytes::DevModeBytes(int driverExtra) : bytes_(PublicOffsets::kPublicSize + driverExtra) {
  PublicWord(PublicOffsets::kSpecVersion, 0x0401);
  PublicWord(PublicOffsets::kSize, static_cast<WORD>(PublicOffsets::kPublicSize));
  PublicWord(PublicOffsets::kDriverExtra, static_cast<WORD>(driverExtra));
}

DevModeBytes::DevModeBytes(const void* record, size_t size)
    : bytes_(static_cast<const BYTE*>(record), static_cast<const BYTE*>(record) + size) {}

// Stores the low byte first whatever the host's order: 0x0401 with width 2 becomes 01 04. A write
// past the end fails the test and changes nothing, but the assertion leaves only this function, so
// a chain of setters goes on.
void DevModeBytes::Put(size_t offset, DWORD value, int width) {
  ASSERT_LE(offset + width, bytes_.size());
  for (int i = 0; i < width; ++i) bytes_[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD DevModeBytes::Get(size_t offset, int width) const {
  // ASSERT_LE needs a void function, so the failure is recorded here and the next line returns a
  // conspicuous value instead of reading past the end.
  EXPECT_LE(offset + width, bytes_.size());
  if (offset + width > bytes_.size()) return 0xDEADBEEF;
  DWORD value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<DWORD>(bytes_[offset + i]) << (8 * i);
  return value;
}

DevModeBytes& DevModeBytes::PublicWord(size_t offset, WORD value) {
  Put(offset, value, 2);
  return *this;
}

DevModeBytes& DevModeBytes::PublicDword(size_t offset, DWORD value) {
  Put(offset, value, 4);
  return *this;
}

DevModeBytes& DevModeBytes::PublicText(size_t offset, const std::string& ascii) {
  // Runs one step past the text to write the terminator. The cast to BYTE keeps characters above
  // 0x7F from being sign-extended.
  for (size_t i = 0; i <= ascii.size(); ++i) {
    const DWORD c = i < ascii.size() ? static_cast<BYTE>(ascii[i]) : 0;
    Put(offset + i * sizeof(TCHAR), c, sizeof(TCHAR));
  }
  return *this;
}

DevModeBytes& DevModeBytes::Header(WORD signature, WORD version) {
  return PrivateWord(0, signature).PrivateWord(2, version);
}

DevModeBytes& DevModeBytes::PrivateWord(size_t offset, WORD value) {
  Put(PublicOffsets::kPublicSize + offset, value, 2);
  return *this;
}

DevModeBytes& DevModeBytes::PrivateDword(size_t offset, DWORD value) {
  Put(PublicOffsets::kPublicSize + offset, value, 4);
  return *this;
}

DevModeBytes& DevModeBytes::PrivateText(size_t offset, const std::string& ascii, bool wide) {
  // The width comes from the caller, not from the build, so either build can make both kinds of
  // private text.
  const int unit = wide ? 2 : 1;
  for (size_t i = 0; i <= ascii.size(); ++i) {
    const DWORD c = i < ascii.size() ? static_cast<BYTE>(ascii[i]) : 0;
    Put(PublicOffsets::kPublicSize + offset + i * unit, c, unit);
  }
  return *this;
}

WORD DevModeBytes::PublicWordAt(size_t offset) const { return static_cast<WORD>(Get(offset, 2)); }
DWORD DevModeBytes::PublicDwordAt(size_t offset) const { return Get(offset, 4); }
WORD DevModeBytes::PrivateWordAt(size_t offset) const {
  return static_cast<WORD>(Get(PublicOffsets::kPublicSize + offset, 2));
}
DWORD DevModeBytes::PrivateDwordAt(size_t offset) const { return Get(PublicOffsets::kPublicSize + offset, 4); }

std::string DevModeBytes::PublicTextAt(size_t offset) const {
  std::string text;
  // Ends at a NUL or at the last whole character, so an unterminated text is returned without
  // failing the test.
  for (size_t p = offset; p + sizeof(TCHAR) <= bytes_.size(); p += sizeof(TCHAR)) {
    const DWORD c = Get(p, sizeof(TCHAR));
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

std::string DevModeBytes::PrivateTextAt(size_t offset) const {
  std::string text;
  for (size_t p = PublicOffsets::kPublicSize + offset; p < bytes_.size() && bytes_[p]; ++p) {
    text += static_cast<char>(bytes_[p]);
  }
  return text;
}

}  // namespace vqxtest
