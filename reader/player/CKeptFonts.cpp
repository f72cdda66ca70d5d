#include "reader/player/CKeptFonts.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"

HFONT CKeptFonts::Get(const LOGFONTA& description, DWORD* serial) {
  const auto same = [&description](const Kept& kept) {
    return std::memcmp(&kept.of, &description, sizeof kept.of) == 0;
  };
  auto found = std::find_if(fonts_.rbegin(), fonts_.rend(), same);
  if (found != fonts_.rend()) {
    std::rotate(found.base() - 1, found.base(), fonts_.end());
    if (serial) *serial = fonts_.back().serial;
    return fonts_.back().font;
  }
  const HFONT font = CreateFontIndirectA(&description);
  if (font == nullptr) return nullptr;
  if (fonts_.size() >= kKept) {
    DeleteObject(fonts_.front().font);
    fonts_.erase(fonts_.begin());
  }
  fonts_.push_back(Kept{description, font, ++made_});
  if (serial) *serial = made_;
  return font;
}

void CKeptFonts::Clear() {
  for (const Kept& kept : fonts_) DeleteObject(kept.font);
  fonts_.clear();
}
