// A logical font (HFONT): its LOGFONTW and, once realized, the font file
// it stands for.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/objects/gdi_object.h"
#include "platform/gdi/text/font_face.h"
#include "platform/gdi/text_metrics.h"

namespace platform {

// The tallest font the stand-in realizes, in pixels: a taller height (only
// a damaged record asks for one; 16-bit coordinates reach no further) is
// made this tall, so that glyphs stay drawable and advances and their sums
// stay within an int.
constexpr int kMaxFontEmHeight = 0x7FFF;

class FontObject : public GdiObject {
 public:
  FontObject(const LOGFONTW& font, bool stock) : GdiObject(GdiKind::Font, stock), logFont_(font) {}

  const LOGFONTW& LogFont() const { return logFont_; }
  // The realized font; null when no font file could be read. Realized once.
  std::shared_ptr<FontFace> Realize();
  // The em height in device units that the description asks for, at most
  // kMaxFontEmHeight.
  int EmHeight();
  // The metrics MeasureTextMetrics found for the font, kept so that it
  // reads the font's tables once: false until SetMeasured.
  bool Measured(TEXTMETRICW* out);
  void SetMeasured(const TEXTMETRICW& metrics);

 private:
  LOGFONTW logFont_;
  std::mutex lock_;
  // Set once face_ is final; read without the lock (every glyph asks).
  std::atomic<bool> realized_{false};
  std::shared_ptr<FontFace> face_;
  bool measured_ = false;  // guarded by lock_
  TEXTMETRICW metrics_{};
};

// The TEXTMETRICW of a logical font realized as `face` (text_metrics.h);
// the font keeps them after the first call, so `face` must be the same at
// every call for one font.
void MeasureTextMetrics(FontObject& font, const FontFace& face, TEXTMETRICW* out);
// The A form of a TEXTMETRICW (the 8-bit character fields as Windows
// gives them for outline fonts: 0x1E to 0xFF, default 0x1F, break 0x20).
void NarrowTextMetrics(const TEXTMETRICW& wide, TEXTMETRICA* narrow);

// Finds the font file for a description (private list, then fontconfig).
std::shared_ptr<FontFace> RealizeFontFace(const LOGFONTW& font);

// A font file's face, as the enumeration lists it.
struct ListedFont {
  std::string hostPath;
  int index;
};
// The faces of a family (every family for ""), the fonts added at run time
// first (hidden font resources left out), then the host's scalable fonts.
std::vector<ListedFont> ListFonts(const std::u16string& family);

// The stock system font that a new DC has selected, and its handle.
std::shared_ptr<FontObject> StockSystemFont(HGDIOBJ* handle);

// The code page of a LOGFONT character set (CP_ACP for DEFAULT_CHARSET,
// 0 for the symbol set).
UINT CodePageOfCharSet(BYTE charSet);

}  // namespace platform
