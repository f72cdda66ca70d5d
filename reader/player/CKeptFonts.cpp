/*
 * Keeps the most recently requested fonts in a vector ordered by use, so a repeated request reuses
 * its handle.
 */
#include "reader/player/CKeptFonts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/font.h"

HFONT CKeptFonts::Get(const LOGFONTA& description, DWORD* serial) {
  const auto same = [&description](const Kept& kept) {
    return std::memcmp(&kept.of, &description, sizeof kept.of) == 0;
  };
  auto found = std::find_if(fonts_.rbegin(), fonts_.rend(), same);
  if (found != fonts_.rend()) {
    // Moves the hit to the back; base() - 1 is the found element itself.
    std::rotate(found.base() - 1, found.base(), fonts_.end());
    if (serial) *serial = fonts_.back().serial;
    return fonts_.back().font.get();
  }
  OwnedFont font(CreateFontIndirectA(&description));
  if (!font) return nullptr;
  // Evicting after creation means a failed request costs no kept font.
  if (fonts_.size() >= kKept) fonts_.erase(fonts_.begin());
  const HFONT made = font.get();
  fonts_.push_back(Kept{description, std::move(font), ++made_});
  if (serial) *serial = made_;
  return made;
}

void CKeptFonts::Clear() { fonts_.clear(); }
