// String objects and their services.
#include "platform/ddi/internal/engine_string.h"

#include <algorithm>
#include <atomic>

namespace platform::ddi {

namespace {
// Serves the glyph positions of a text call either as one array through pgp or in batches through
// Enum, whose cursor EnumStart rewinds. Each string copies the batch size when it is built, so a
// later SetEnumBatch does not affect it.
std::atomic<ULONG> enumBatch{0};
}

void EngineString::SetEnumBatch(ULONG glyphs) { enumBatch = glyphs; }

EngineString::EngineString(std::u16string text, bool glyphIndexes, std::vector<GLYPHPOS> glyphs,
                           const RECTL& background, DWORD codePage, FLONG accel)
    : STROBJ{}, text_(std::move(text)), glyphs_(std::move(glyphs)), codePage_(codePage), batch_(enumBatch.load()) {
  cGlyphs = static_cast<ULONG>(glyphs_.size());
  flAccel = accel | (glyphIndexes ? SO_GLYPHINDEX_TEXTOUT : 0);
  rclBkGround = background;
  // Must point into text_, since the text parameter has already been moved from.
  pwszOrg = text_.empty() ? nullptr : text_.data();
  pgp = batch_ == 0 && !glyphs_.empty() ? glyphs_.data() : nullptr;
}

BOOL EngineString::Enum(ULONG* count, GLYPHPOS** glyphs) {
  // Five glyphs in batches of 2 come as 2, 2 and 1 with TRUE, TRUE and FALSE, so the final batch
  // arrives with FALSE.
  const size_t take = batch_ == 0 ? glyphs_.size() - next_ : std::min<size_t>(batch_, glyphs_.size() - next_);
  *count = static_cast<ULONG>(take);
  *glyphs = take ? glyphs_.data() + next_ : nullptr;
  next_ += take;
  return next_ < glyphs_.size();
}

}  // namespace platform::ddi

void STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro) platform::ddi::StringOf(pstro)->EnumStart();
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  if (pstro == nullptr || pc == nullptr || ppgpos == nullptr) return FALSE;
  return platform::ddi::StringOf(pstro)->Enum(pc, ppgpos);
}

DWORD STROBJ_dwGetCodePage(STROBJ* pstro) { return pstro ? platform::ddi::StringOf(pstro)->CodePage() : 0; }
