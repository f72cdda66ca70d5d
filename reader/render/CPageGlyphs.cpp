/*
 * Answers repeated glyph and width requests from memory. Fetch probes slots_, a hash table of
 * indexes into kept_, whose entries locate their rows in the shared buffer bits_; a miss goes to
 * FetchGlyphBitmap and is appended. CharWidths keeps one table of widths per font, apart from the
 * glyphs. Clear empties both stores, also when Fetch runs out of room.
 */
#include "reader/render/CPageGlyphs.h"

#include <algorithm>

#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "reader/render/GlyphBitmaps.h"
#include "support/gdi/DeviceQueries.h"

void CPageGlyphs::Clear() {
  kept_.clear();
  bits_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  widths_.clear();
}

void CPageGlyphs::CharWidths(HDC dc, DWORD font, LPCWSTR text, int count, int* widths) {
  auto found = std::find_if(widths_.begin(), widths_.end(), [font](const Widths& w) { return w.font == font; });
  if (found == widths_.end()) {
    widths_.push_back(Widths{font, false, {}});
    found = widths_.end() - 1;
    found->known = GetCharWidthW(dc, 0, kKnownWidths - 1, found->width) != FALSE;
  }
  if (!found->known) return GetTextCharWidthsW(dc, text, count, widths);
  for (int i = 0; i < count; ++i) {
    if (text[i] < kKnownWidths)
      widths[i] = found->width[text[i]];
    else if (!GetCharWidthW(dc, text[i], text[i], &widths[i]))
      widths[i] = 0;
  }
}

CPageGlyphs::Glyph CPageGlyphs::Fetch(HDC dc, DWORD serial, UINT code, bool narrow, UINT format, const MAT2& matrix) {
  // Serial 2, format 4 and wide code 0x41 give the key 0x0000000204000041.
  const uint64_t key =
      uint64_t{serial} << 32 | uint64_t{format & 0xFF} << 24 | uint64_t{narrow ? 1u : 0u} << 23 | (code & 0x7FFFFF);
  if (slots_.empty()) slots_.assign(kSlots, 0);
  // Mixed, so that the codes of one font spread over the table.
  size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 40) & (kSlots - 1);
  // Linear probing ends because at most 4096 of the 8192 slots are in use.
  for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
    const Kept& kept = kept_[slots_[slot] - 1];
    if (kept.key == key) return Glyph{kept.size, kept.metrics, bits_.data() + kept.offset};
  }
  GLYPHMETRICS metrics{};
  const DWORD size = FetchGlyphBitmap(dc, code, narrow, format, &metrics, matrix, &fetched_);
  if (kept_.size() >= kMaxGlyphs || code > 0x7FFFFF) {
    // Not kept: handed out from the fetch buffer.
    if (kept_.size() >= kMaxGlyphs) Clear();
    // Clear leaves fetched_ alone, so the rows returned here outlive it.
    return Glyph{size, metrics, fetched_.data()};
  }
  // A failure is kept without rows, so GDI is not asked again.
  const DWORD stored = size == GDI_ERROR ? 0 : size;
  kept_.push_back(Kept{key, size, metrics, bits_.size()});
  bits_.insert(bits_.end(), fetched_.begin(), fetched_.begin() + stored);
  slots_[slot] = static_cast<uint32_t>(kept_.size());
  return Glyph{size, metrics, bits_.data() + kept_.back().offset};
}
