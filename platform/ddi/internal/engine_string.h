// The engine's string object: the glyphs of one text call with their
// baseline positions in device pixels (STROBJ), and its code page.
//
// Positions come as one array (pgp) unless the test switch asks for the
// batched form, where pgp is null and STROBJ_bEnum hands them out in
// batches. pwszOrg holds the text, or the glyph indices with
// SO_GLYPHINDEX_TEXTOUT.
#pragma once

#include <string>
#include <vector>

#include "platform/ddi/winddi.h"

namespace platform::ddi {

class EngineString : public STROBJ {
 public:
  EngineString(std::u16string text, bool glyphIndexes, std::vector<GLYPHPOS> glyphs, const RECTL& background,
               DWORD codePage, FLONG accel);
  EngineString(const EngineString&) = delete;
  EngineString& operator=(const EngineString&) = delete;

  void EnumStart() { next_ = 0; }
  BOOL Enum(ULONG* count, GLYPHPOS** glyphs);
  DWORD CodePage() const { return codePage_; }

  // Test switch: 0 hands out the whole array in pgp (the default); n > 0
  // leaves pgp null and enumerates n glyphs a batch.
  static void SetEnumBatch(ULONG glyphs);

 private:
  std::u16string text_;
  std::vector<GLYPHPOS> glyphs_;
  DWORD codePage_;
  ULONG batch_;
  size_t next_ = 0;
};

inline EngineString* StringOf(STROBJ* pstro) { return static_cast<EngineString*>(pstro); }

}  // namespace platform::ddi
