// CPdfFile: the font layer while pages are written: the document's fonts,
// the face substitutions, the measuring font and the page's fonts.
#include <cstring>
#include <new>

#include "pdf/writer/AtmClient.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/user/messagebox.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"

namespace {

// Keeps the document's font list and brings a listed font into the measuring DC. AddFont returns
// the index by which the other methods know a font. SelectMeasuringFont selects that font at a
// fixed em, scales its metrics to the wanted size, settles its type and loads the data and code
// table that ShowGlyphs relies on. measureIndex_ remembers which font the DC holds, so repeated
// calls for one font skip the selection but still refresh the metrics.
constexpr LONG kMeasuringEm = 1000;

}  // namespace

int CPdfFile::AtmAvailable = 0;
// Shared by all CPdfFile objects: once a Type 1 font has been accepted, the question is not asked
// again.
int CPdfFile::Type1Accepted = 0;

// Returns the font's index, or -1 on failure. A font whose key is already listed keeps its entry
// and its embedded name; only Embed is updated.
int CPdfFile::AddFont(const LOGFONTA& font, int embed, LPCSTR embeddedFaceName) {
  const CStringA key = MakeFontKey(font);
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i]->FontKey == key) {
      fonts_[i]->Embed = embed;
      return static_cast<int>(i);
    }
  }
  // One byte more than LF_FACESIZE, so a name that fills the field is still terminated.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font.lfFaceName, LF_FACESIZE);
  std::string embedded;
  // A mapping of the font's own face has precedence over the argument. The argument is itself
  // looked up once; the result is not mapped again.
  auto mapped = embeddedFaceMap_.find(face);
  if (mapped != embeddedFaceMap_.end()) {
    embedded = mapped->second;
  } else if (embeddedFaceName && *embeddedFaceName) {
    mapped = embeddedFaceMap_.find(embeddedFaceName);
    embedded = mapped != embeddedFaceMap_.end() ? mapped->second : embeddedFaceName;
  }
  std::unique_ptr<CPdfFont> made(new (std::nothrow) CPdfFont(font, embed, embedded.c_str()));
  if (!made) {
    ShowInternalError("CPdfFile::AddFont could not create CPdfFont");
    return -1;
  }
  try {
    fonts_.push_back(std::move(made));
  } catch (const std::bad_alloc&) {
    ShowInternalError("CPdfFile::AddFont could not grow the font list");
    return -1;
  }
  return static_cast<int>(fonts_.size()) - 1;
}

// Affects only fonts added afterwards, since AddFont resolves the name when it creates the
// CPdfFont.
int CPdfFile::MapEmbeddedFaceName(LPCSTR faceName, LPCSTR embeddedFaceName) {
  embeddedFaceMap_[faceName ? faceName : ""] = embeddedFaceName ? embeddedFaceName : "";
  return 1;
}

int CPdfFile::SetTextCodePage(int codePage) {
  textCodePage_ = codePage;
  return 1;
}

CPdfFont* CPdfFile::GetFont(int index) const {
  return index >= 0 && static_cast<size_t>(index) < fonts_.size() ? fonts_[static_cast<size_t>(index)].get() : nullptr;
}

void CPdfFile::AddPageFont(int index, int subFont) {
  // Index 2 with sub-font -1, the font itself, gives 0x0002FFFF.
  const DWORD entry = static_cast<DWORD>(index) << 16 | (static_cast<DWORD>(subFont) & 0xFFFF);
  for (DWORD listed : pageFonts_) {
    if (listed == entry) return;
  }
  pageFonts_.push_back(entry);
}

int CPdfFile::SelectMeasuringFont(int index, LOGFONTA* out) {
  CPdfFont* font = GetFont(index);
  if (font == nullptr) {
    ShowInternalError("CPdfFile::SelectMeasuringFont was given no font");
    return 0;
  }
  const bool nt4 = ProductInfo.NtLevel == 1;
  LOGFONTA measured = font->LogFont;
  // A negative height asks GDI for the em rather than the cell height, so the metrics come out in
  // thousandths of the em.
  measured.lfHeight = -kMeasuringEm;
  measured.lfWidth = 0;
  if (nt4 && measured.lfCharSet > SYMBOL_CHARSET) measured.lfCharSet = DEFAULT_CHARSET;
  if (out) *out = measured;
  if (index != measureIndex_ && !SelectMeasureFont(index, measured)) return 0;
  ReadFontMetricsPts();
  if (font->FontType == PdfFontUndecided) {
    if (AtmAvailable && ATMFontSelected(measureDC_.GetSafeHdc())) {
      // A refusal leaves the type undecided, so the next call asks again.
      if (!Unattended && !Type1Accepted && AskYesNoById(kStrType1Fonts) != IDYES) return 0;
      Type1Accepted = 1;
      font->FontType = PdfFontType1;
    } else {
      font->FontType = PdfFontTrueType;
    }
  }
  // HasByteCmap and the code table below use font->Ttf, so this has to come first.
  if (!font->LoadFont(measureDC_)) return 0;
  if (nt4 && !font->Ttf->HasByteCmap()) {
    measureDC_.textMetrics.tmFirstChar = 32;
    measureDC_.textMetrics.tmLastChar = 255;
  }
  if (!font->CodePage) {
    font->CodePage.reset(new (std::nothrow) CCodePage);
    if (!font->CodePage) {
      ShowInternalError("could not create CCodePage");
      return 0;
    }
    // A placement GDI refuses leaves the tables empty: the glyphs then all
    // go through sub-fonts.
    (void)font->CodePage->LoadFromFont(measureDC_.GetSafeHdc(), font->Ttf.get());
  }
  return 1;
}

// Font `index` made (once) as `measured` and selected into the measuring
// DC; the DC's own font is kept for ReleaseMeasureFont.
int CPdfFile::SelectMeasureFont(int index, const LOGFONTA& measured) {
  // Cleared first: after a failure no index claims the DC, and the next call tries again.
  measureIndex_ = -1;
  if (static_cast<size_t>(index) >= measureFonts_.size()) measureFonts_.resize(static_cast<size_t>(index) + 1);
  MeasureFont& font = measureFonts_[static_cast<size_t>(index)];
  const bool made = !font.handle;
  if (made) {
    font.handle.reset(CreateFontIndirectA(&measured));
    if (!font.handle) {
      ShowInternalError("CreateFontIndirect failed");
      return 0;
    }
  }
  const HGDIOBJ replaced = measureDC_.SelectObject(font.handle.get());
  if (replaced == nullptr) {
    ShowInternalError("SelectObject failed");
    return 0;
  }
  // Kept from the first selection only; later ones replace one of the measuring fonts.
  if (previousFont_ == nullptr) previousFont_ = replaced;
  measureIndex_ = index;
  if (made) ReadEmMetrics(&font);
  return 1;
}

// The outline metrics of the measuring font, at its em of 1000 units.
void CPdfFile::ReadEmMetrics(MeasureFont* font) {
  font->em = FontMetricsPoints{};
  const OutlineMetricsPtr metrics = measureDC_.NewOutlineMetrics();
  font->hasMetrics = metrics != nullptr;
  if (!metrics) return;
  const TEXTMETRICA& tm = metrics->otmTextMetrics;
  font->em.ascent = tm.tmAscent;
  font->em.descent = tm.tmDescent;
  font->em.lineSpacing = tm.tmHeight + tm.tmExternalLeading;
  font->em.underlinePosition = metrics->otmsUnderscorePosition;
}

// The outline metrics of the measuring font at the current font size, in
// points; zero for a font without outline metrics.
void CPdfFile::ReadFontMetricsPts() {
  fontMetricsPts_ = FontMetricsPoints{};
  if (measureIndex_ < 0 || !measureFonts_[static_cast<size_t>(measureIndex_)].hasMetrics) return;
  const FontMetricsPoints& em = measureFonts_[static_cast<size_t>(measureIndex_)].em;
  const double dpi = resolution_ ? resolution_ : 72;
  const double scale = dpi * wanted_.FontSize / 72 / kMeasuringEm;
  // The resolution cancels out: an ascent of 905 at font size 12 gives 905 * 12 / 1000 = 10.86
  // points.
  const auto points = [&](double value) { return value * scale * 72 / dpi; };
  fontMetricsPts_.ascent = points(em.ascent);
  fontMetricsPts_.descent = points(em.descent);
  fontMetricsPts_.lineSpacing = points(em.lineSpacing);
  fontMetricsPts_.underlinePosition = points(em.underlinePosition);
}
