// A TrueType collection ("ttcf"): split into one CTtf per font, all
// sharing the collection's bytes.
//
// Split rebases every font's table offsets in place, from the collection's
// start to the font's own offset table (a table stored before it gets a
// negative offset, read back as a signed value), and RestoreOffsets undoes
// it, leaving the bytes exactly as they were. A header whose font count or
// offsets leave the bytes, or whose fonts' directories do not fit, is
// refused ("CTtc::Split found a damaged collection header") and the bytes
// stay unchanged. Several header entries naming one offset table share it;
// it is rebased once. The fonts are destroyed with the collection. One
// thread at a time.
#pragma once

#include <memory>

#include "formats/ttf/CTtf.h"
#include "platform/base/types.h"
#include "support/system/CGlobalBuffer.h"

class CTtc {
 public:
  CTtc();
  // Reads the whole file (a Windows path), then Split.
  explicit CTtc(LPCSTR path);
  // Adopts the caller's bytes (changed in place by Split), then Split.
  CTtc(BYTE* data, DWORD size);
  ~CTtc();
  CTtc(const CTtc&) = delete;
  CTtc& operator=(const CTtc&) = delete;

  [[nodiscard]] int Split();
  // The index-th font; null when there is none.
  CTtf* GetFont(DWORD index);
  CTtf* FirstFont();
  CTtf* NextFont();
  DWORD FontCount() const { return fontCount_; }
  // Puts the table offsets of every font back as the file had them.
  void RestoreOffsets();

 private:
  [[nodiscard]] bool Rebase(DWORD offset, bool restore);
  [[nodiscard]] bool Distinct(DWORD index) const;

  CGlobalBuffer fileBuffer_;
  BYTE* data_ = nullptr;
  DWORD size_ = 0;
  DWORD fontCount_ = 0;
  std::unique_ptr<CTtf[]> fonts_;
  std::unique_ptr<DWORD[]> offsets_;
  int cursor_ = 0;
};
