// CKeptFonts: logical fonts made from LOGFONTA descriptions, kept for the
// last kKept descriptions asked for. A document changes fonts far more
// often than it has fonts, and a font made anew is looked for among the
// font files and opened again when it is first measured or drawn with.
//
// The kept fonts are owned: Clear and the destructor delete them, and a
// font pushed out by a newer description is deleted then. The caller
// selects each font it gets in place of the one it got before, and selects
// it out before Clear, so that no font is deleted while selected: the one
// pushed out was asked for kKept descriptions ago. One thread at a time.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"
#include "support/gdi/OwnedGdi.h"

class CKeptFonts {
 public:
  static constexpr size_t kKept = 16;

  CKeptFonts() = default;
  CKeptFonts(const CKeptFonts&) = delete;
  CKeptFonts& operator=(const CKeptFonts&) = delete;

  // The font of `description`, made when none is kept; null when it cannot
  // be made. `serial` (optional) receives a number that no other font made
  // by this object has had.
  HFONT Get(const LOGFONTA& description, DWORD* serial = nullptr);
  void Clear();

 private:
  struct Kept {
    LOGFONTA of;
    OwnedFont font;
    DWORD serial;
  };
  std::vector<Kept> fonts_;  // least recently asked for first
  DWORD made_ = 0;
};
