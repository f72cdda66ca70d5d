// A logical font (HFONT): its LOGFONTW and, once realized, the font file
// it stands for.
#pragma once

#include <memory>
#include <mutex>

#include "platform/gdi/font.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_object.h"

namespace platform {

class FontObject : public GdiObject {
 public:
  FontObject(const LOGFONTW& font, bool stock) : GdiObject(GdiKind::Font, stock), logFont_(font) {}

  const LOGFONTW& LogFont() const { return logFont_; }
  // The realized font; null when no font file could be read. Realized once.
  std::shared_ptr<FontFace> Realize();
  // The em height in device units that the description asks for.
  int EmHeight();

 private:
  LOGFONTW logFont_;
  std::mutex lock_;
  bool realized_ = false;
  std::shared_ptr<FontFace> face_;
};

// Finds the font file for a description (private list, then fontconfig).
std::shared_ptr<FontFace> RealizeFontFace(const LOGFONTW& font);

// The stock system font that a new DC has selected, and its handle.
std::shared_ptr<FontObject> StockSystemFont(HGDIOBJ* handle);

// The code page of a LOGFONT character set (CP_ACP for DEFAULT_CHARSET,
// 0 for the symbol set).
UINT CodePageOfCharSet(BYTE charSet);

}  // namespace platform
