// The renderer's text: the device font, the text state, the two text
// operations with their blank trimming, respacing and output modes, the
// grey palettes and the face-name dump.
#include "reader/render/CVqRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/user/metrics.h"
#include "reader/render/TextSpacing.h"
#include "support/base/ArrayUtilities.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/TextUtilities.h"
#include "support/gdi/DeviceQueries.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr BYTE kShiftJisCharSet = 128;
// The PASSTHROUGH escape.
constexpr int kPassthrough = 19;
// Keys of the entries' fonts in the reference DC among the page's widths.
constexpr DWORD kEntryFontKey = 0x80000000;
}  // namespace

// The characters of a run after its blanks were cut: ANSI bytes, UTF-16
// units, glyph indices (beside the UTF-16 units or alone).
struct CVqRenderer::RunText {
  // One source drives the run: ANSI bytes win, then the UTF-16 units, and the glyph indices decide
  // blanks only when they stand alone. With units and indices both set, blanks and widths come
  // from the units, while DrawRunText in Normal mode puts out the indices.
  LPCSTR ansi = nullptr;
  LPCWSTR wide = nullptr;
  const WORD* glyphs = nullptr;
  int count = 0;
  bool dbcs = false;  // ANSI double-byte pairs
  WORD spaceGlyph = 0;
  DWORD codePage = 0;

  bool IsBlank(int i) const {
    if (ansi) return IsBlankChar(ansi[i]) != 0;
    if (wide) return IsBlankCharW(wide[i]) != 0;
    return glyphs[i] == spaceGlyph;
  }
  // 2 for a double-byte pair at i, else 1.
  int Step(int i) const {
    // A lead byte that ends the run counts as a single byte, so callers stepping through the run
    // never read past count. With count 3 and a lead byte at 0 and at 2, the steps are 2 and then
    // 1.
    return ansi && dbcs && i + 1 < count && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(ansi[i])) ? 2 : 1;
  }
  // The part shares the characters with this run and owns nothing. The end is exclusive: From(2,
  // 7) gives five characters starting at the third.
  RunText From(int first, int end) const {
    RunText part = *this;
    if (ansi) part.ansi += first;
    if (wide) part.wide += first;
    if (glyphs) part.glyphs += first;
    part.count = end - first;
    return part;
  }
};

// --- State ---------------------------------------------------------------------------

int CVqRenderer::SetTextState(const BYTE* body, DWORD length) {
  // The base class goes first, because the values applied to the DC below are read from its state.
  // The body decoded here serves only to tell which parts changed.
  if (!CVqPlayer::SetTextState(body, length)) return 0;
  TextState change;
  if (!DecodeTextState(body, length, &change)) return 1;
  const TextState& state = GetTextState();
  if (change.mask & kTextStateFont) SelectDeviceFont();
  if (change.mask & kTextStateColour) SetTextColor(targetDc_, state.textColour);
  if (change.mask & kTextStateBackground) SetBkColor(targetDc_, state.backgroundColour);
  return 1;
}

// Builds the current entry's font at device size and selects it into the target DC. The serial
// received with the font is the key under which its widths and glyphs are looked up, so font and
// serial must change together.
void CVqRenderer::SelectDeviceFont() {
  const FontEntry* entry = GetCurrentFont();
  if (entry == nullptr || targetDc_ == nullptr) return;
  // The escapement stays also for glyph output: the glyphs are turned by
  // the entry's matrix, and path output and the run's direction need it.
  LOGFONTA font = entry->LogFont();
  font.lfHeight = ScaleY(font.lfHeight, FALSE);
  font.lfWidth = ScaleX(font.lfWidth, FALSE);
  font_ = deviceFonts_.Get(font, &fontSerial_);
  if (font_) {
    SelectObject(targetDc_, font_);
  } else {
    // Without a device font the DC goes back to the font it had at page start. font_ is then null,
    // so ComputeDeviceWidths measures in the target DC.
    fontSerial_ = 0;
    if (pageStartFont_) SelectObject(targetDc_, pageStartFont_);
  }
}

// The comparison is kept and made again only when the system's language name differs from the one
// last compared, since the text operations may ask for each run.
bool CVqRenderer::IsJapaneseNt() {
  if (ProductInfo.NtLevel == 0) return false;
  const char* language = ProductInfo.SystemLanguageName;
  if (!languageCompared_ || comparedLanguage_ != language) {
    comparedLanguage_ = language;
    comparedIsJapanese_ = lstrcmpiA(language, "Japanese") == 0;
    languageCompared_ = true;
  }
  return comparedIsJapanese_;
}

bool CVqRenderer::UsesGlyphOutput() {
  const FontEntry* entry = GetCurrentFont();
  if (embFontGraphics_ && entry && entry->LogFont().lfCharSet == kShiftJisCharSet) return true;
  if (antiAlias_ != 0 && IsColorDC(targetDc_)) return true;
  return dcKind_ != kDcNotMemory && !IsJapaneseNt();
}

// The first value other than 0 creates both grey palettes, and they are kept when smoothing is
// turned off again. Either both exist or neither does, so testing greyInfo4_ alone is enough.
int CVqRenderer::SetAntiAlias(int value) {
  antiAlias_ = value;
  if (value == 0 || greyInfo4_) return 1;
  greyInfo4_.reset(new (std::nothrow) BYTE[kGreyInfoSize]);
  greyInfo8_.reset(new (std::nothrow) BYTE[kGreyInfoSize]);
  if (!greyInfo4_ || !greyInfo8_) {
    // A half-made pair is dropped and smoothing turned off, so that DrawGlyphs never picks a
    // palette that is null.
    greyInfo4_.reset();
    greyInfo8_.reset();
    antiAlias_ = 0;
    return 0;
  }
  FillGreyInfo(greyInfo4_.get(), kGrey4TopLevel);
  FillGreyInfo(greyInfo8_.get(), kGrey8TopLevel);
  return 1;
}

int CVqRenderer::DumpEmbFaceNames(HDC dc) {
  // The result of the escape is ignored: 0 comes back only when the block's memory could not be
  // had, not when the device refuses a block.
  const bool sent = SendFaceNameBlocks(GetTempFontList(), [dc](const BYTE* block, int size) {
    (void)ExtEscape(dc, kPassthrough, size, reinterpret_cast<LPCSTR>(block), 0, nullptr);
  });
  return sent ? 1 : 0;
}

// --- Positions and widths ------------------------------------------------------------

POINT CVqRenderer::DevicePointAlong(const SPoint& position, int spoolOffset) const {
  const FontEntry* entry = const_cast<CVqRenderer*>(this)->GetCurrentFont();
  // lfEscapement counts tenths of a degree, so 900 is a quarter turn. Without a current font the
  // run is taken as horizontal.
  const double angle = entry ? entry->LogFont().lfEscapement / 10.0 * kPi / 180.0 : 0.0;
  // The y axis points down, so the sine is subtracted. From (100, 200) with offset 50 and
  // escapement 900, the point is (100, 150). The sum is made in spool units and mapped to the
  // device only afterwards.
  POINT point{position.x + static_cast<LONG>(std::lround(spoolOffset * std::cos(angle))),
              position.y - static_cast<LONG>(std::lround(spoolOffset * std::sin(angle)))};
  MapPoint(&point);
  return point;
}

// Turns the page's advances into device advances in three steps: measured or scaled widths, then
// the remaining error given to the spaces, then what is still left given to all characters. The
// run must hold at least one character, and the last element of spool may be overwritten.
void CVqRenderer::ComputeDeviceWidths(const RunText& run, int* spool, int* device) {
  const int n = run.count;
  const bool hasNatural = run.ansi != nullptr || run.wide != nullptr;
  std::vector<int> natural(static_cast<size_t>(n), 0);
  // The natural widths must be taken before the device font is selected into this same DC further
  // down, or they would be those of the wrong font.
  const HDC reference = GetReferenceDc();
  if (run.ansi) GetTextCharWidths(reference, run.ansi, n, natural.data(), run.dbcs);
  // The reference DC has the current entry's font (a key apart from the
  // device fonts' serials).
  if (!run.ansi && run.wide)
    pageGlyphs_.CharWidths(reference, kEntryFontKey | static_cast<DWORD>(GetCurrentFontIndex()), run.wide, n,
                           natural.data());
  // The last advance places no character of this run, so it is replaced by the font's own and
  // cannot spoil the comparison. Natural widths 10, 6, 10 against 10, 6, 14 from the page then
  // count as equal.
  if (hasNatural) spool[n - 1] = natural[static_cast<size_t>(n - 1)];
  int total = 0;
  for (int i = 0; i < n; ++i) total += spool[i];
  const bool isNatural = hasNatural && EqualIntArrays(spool, natural.data(), n);

  // A memory DC measures in the reference DC with the device font.
  HDC measuring = targetDc_;
  SelectedObject measuringFont;
  // The device font stays selected in the reference DC for the rest of the method, because the
  // width of a space is measured there too.
  if (dcKind_ != kDcNotMemory && reference && font_) {
    measuring = reference;
    measuringFont = SelectedObject(reference, font_);
  }
  if (!IsScaling()) {
    std::copy(spool, spool + n, device);
  } else {
    std::vector<int> measured(static_cast<size_t>(n), 0);
    if (run.ansi) GetTextCharWidths(measuring, run.ansi, n, measured.data(), run.dbcs);
    if (!run.ansi && run.wide) pageGlyphs_.CharWidths(measuring, fontSerial_, run.wide, n, measured.data());
    for (int i = 0; i < n; ++i) {
      // A character the page left at its natural width gets the device font's measured width, and
      // one the page respaced gets its scaled width. At double scale, with natural 10 and measured
      // 21, a page width of 10 gives 21 and one of 14 gives 28.
      const bool own = hasNatural && (isNatural || spool[i] == natural[static_cast<size_t>(i)]);
      device[i] = own ? measured[static_cast<size_t>(i)] : ScaleX(spool[i], FALSE);
    }
  }
  // The error left in the run, in device units and positive when the device widths are too short.
  // At double scale, a page total of 100 against a device sum of 190 (95 in spool units) leaves 5,
  // which is 10 on the device.
  auto difference = [&] {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += device[i];
    return ScaleX(total - UnscaleX(sum), FALSE);
  };
  int diff = difference();
  if (diff != 0) {
    int spaces = 0;
    if (run.ansi)
      spaces = CountChar(run.ansi, n, ' ', run.dbcs ? TRUE : FALSE);
    else if (run.wide)
      spaces = CountWideChar(run.wide, n, u' ');
    else
      spaces = static_cast<int>(std::count(run.glyphs, run.glyphs + n, run.spaceGlyph));
    if (spaces > 0) {
      int spaceWidth = 0;
      if (!GetCharWidthA(measuring, ' ', ' ', &spaceWidth)) spaceWidth = 0;
      // Half a space, but at least 2: a space of 9 gives 4, and one of 3, or one that could not be
      // measured, gives 2.
      const int cap = spaceWidth / 2 > 2 ? spaceWidth / 2 : 2;
      if (run.ansi)
        DistributeToSpaces(run.ansi, n, device, diff, spaces, cap, run.dbcs ? TRUE : FALSE);
      else if (run.wide)
        DistributeToWideSpaces(reinterpret_cast<const WORD*>(run.wide), n, device, diff, spaces, cap, u' ');
      else
        DistributeToWideSpaces(run.glyphs, n, device, diff, spaces, cap, run.spaceGlyph);
      // The spaces may not have taken the whole error, so it is measured again before the rest
      // goes to all characters.
      diff = difference();
    }
  }
  if (diff != 0) DistributeToAll(device, n, diff);
}

// --- Drawing ---------------------------------------------------------------------------

void CVqRenderer::DrawSingleSpace(POINT at) { (void)ExtTextOutA(targetDc_, at.x, at.y, 0, nullptr, " ", 1, nullptr); }

// Decides how text that is neither black nor white is drawn. True asks for path output. With type
// 2 the DC's text colour is set to black and *black tells the caller to restore the state's colour
// after drawing.
bool CVqRenderer::ColouredTextRule(bool* black) {
  *black = false;
  const COLORREF colour = GetTextState().textColour & 0xFFFFFF;
  if (colour == 0 || colour == kWhite) return false;
  if (coloredTextType_ == 1) return true;
  if (coloredTextType_ == 2) {
    SetTextColor(targetDc_, 0);
    *black = true;
  }
  return false;
}

// Normal mode hands the whole run with its advances to one call. The other modes place each
// character themselves and pass no advances.
void CVqRenderer::DrawRunText(const RunText& run, const int* device, POINT at, TextMode mode) {
  const UINT count = static_cast<UINT>(run.count);
  if (mode == TextMode::Normal) {
    // A failed call is tried again, three times in all, and then the run is given up without
    // telling the caller.
    for (int attempt = 0; attempt < 3; ++attempt) {
      BOOL done;
      if (run.glyphs)
        done = ExtTextOutW(targetDc_, at.x, at.y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(run.glyphs),
                           count, device);
      else if (run.wide)
        done = ExtTextOutW(targetDc_, at.x, at.y, 0, nullptr, run.wide, count, device);
      else
        done = ExtTextOutA(targetDc_, at.x, at.y, 0, nullptr, run.ansi, count, device);
      if (done) break;
    }
    return;
  }
  // One call per character, each at its place along the baseline.
  const FontEntry* entry = GetCurrentFont();
  const double angle = entry ? entry->LogFont().lfEscapement / 10.0 * kPi / 180.0 : 0.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);
  // Each place is worked out from the start of the run, so rounding does not add up. At 45 degrees
  // with advances of 10, the eleventh character lies 71 units along x, where adding a rounded 7
  // each time would give 70.
  double advance = 0;
  for (int i = 0; i < run.count;) {
    const int step = run.Step(i);
    const int x = at.x + static_cast<int>(std::lround(ux * advance));
    const int y = at.y + static_cast<int>(std::lround(uy * advance));
    if (run.wide)
      (void)ExtTextOutW(targetDc_, x, y, 0, nullptr, run.wide + i, 1, nullptr);
    else if (run.ansi)
      (void)ExtTextOutA(targetDc_, x, y, 0, nullptr, run.ansi + i, static_cast<UINT>(step), nullptr);
    else
      (void)ExtTextOutW(targetDc_, x, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(run.glyphs + i), 1,
                        nullptr);
    // Both bytes of a pair have their own entry in the widths, so both are added before the next
    // character.
    for (int b = 0; b < step; ++b) advance += device[i + b];
    i += step;
  }
}

// Draws the run from glyph bitmaps. The run needs ANSI bytes or UTF-16 units, since glyph indices
// alone are not looked up here; the text operations keep such runs out of Glyph mode. Grey glyphs
// are drawn one by one, while monochrome ones are gathered in runMask_ and drawn together.
void CVqRenderer::DrawGlyphs(const RunText& run, const int* device, POINT at, bool stopAtError) {
  const FontEntry* entry = GetCurrentFont();
  if (entry == nullptr) return;
  const bool grey = antiAlias_ != 0 && IsColorDC(targetDc_);
  UINT format = GGO_BITMAP;
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(&glyphInfo_);
  if (grey) {
    if (antiAlias_ != 4 && antiAlias_ != 8) return;  // no grey format: no glyphs
    format = antiAlias_ == 4 ? GGO_GRAY4_BITMAP : GGO_GRAY8_BITMAP;
    info = reinterpret_cast<BITMAPINFO*>(antiAlias_ == 4 ? greyInfo4_.get() : greyInfo8_.get());
  } else {
    glyphInfo_.header = BITMAPINFOHEADER{};
    glyphInfo_.header.biSize = sizeof(BITMAPINFOHEADER);
    glyphInfo_.header.biPlanes = 1;
    glyphInfo_.header.biBitCount = 1;
  }
  const MAT2 matrix = entry->escapement;
  const double angle = entry->LogFont().lfEscapement / 10.0 * kPi / 180.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);
  // The colour is read from the DC and not from the text state, so that the black set by
  // ColouredTextRule takes effect here as well.
  const COLORREF colour = GetTextColor(targetDc_);
  const bool narrowWide = ProductInfo.Win9xLevel != 0;
  // The background of the whole run is painted before the first glyph; painted glyph by glyph, it
  // could cover ink of a neighbour that reaches into the next cell.
  if (GetBkMode(targetDc_) == OPAQUE) {
    int length = 0;
    for (int i = 0; i < run.count; ++i) length += device[i];
    PaintRunBackground(at, ux, uy, length);
  }
  double advance = 0;
  for (int i = 0; i < run.count;) {
    const int step = run.Step(i);
    bool narrow = run.ansi != nullptr;
    UINT code = 0;
    if (run.ansi) {
      code = static_cast<BYTE>(run.ansi[i]);
      // A pair becomes one code with the lead byte on top: bytes 0x82 and 0xA0 give 0x82A0.
      if (step == 2) code = code << 8 | static_cast<BYTE>(run.ansi[i + 1]);
    } else {
      code = static_cast<WORD>(run.wide[i]);
      char bytes[2] = {0, 0};
      // On Win9x a UTF-16 unit is turned into its bytes in the text state's code page and fetched
      // through the narrow call.
      if (narrowWide) {
        const int made = WideCharToMultiByte(GetTextState().codePage, 0, run.wide + i, 1, bytes, 2, nullptr, nullptr);
        code = made == 2 ? static_cast<UINT>(static_cast<BYTE>(bytes[0]) << 8 | static_cast<BYTE>(bytes[1]))
                         : static_cast<BYTE>(bytes[0]);
        narrow = true;
      }
    }
    const CPageGlyphs::Glyph glyph = pageGlyphs_.Fetch(targetDc_, fontSerial_, code, narrow, format, matrix);
    // Runs from DrawTextAnsi end at the first glyph that cannot be fetched, while those from
    // DrawTextRun leave it out and go on. The glyphs gathered so far are still drawn after the
    // loop.
    if (glyph.size == GDI_ERROR && stopAtError) break;
    // Size 0 is a glyph without ink. It draws nothing but still moves the place on.
    if (glyph.size != 0 && glyph.size != GDI_ERROR) {
      const POINT place{at.x + static_cast<LONG>(std::lround(ux * advance)),
                        at.y + static_cast<LONG>(std::lround(uy * advance))};
      if (grey) {
        // Drawing reorders the rows in place: a copy of the kept glyph.
        glyphBits_.assign(glyph.bits, glyph.bits + glyph.size);
        DrawGlyphBitmap(targetDc_, place, glyphBits_.data(), glyph.metrics, info, colour);
      } else if (!runMask_.Add(place, glyph.bits, glyph.metrics)) {
        // The mask refused the glyph because its box would grow too large. Drawing empties it, so
        // the glyph can start a new one.
        runMask_.Draw(targetDc_, info, colour);
        (void)runMask_.Add(place, glyph.bits, glyph.metrics);  // the first of a run is always taken
      }
    }
    for (int b = 0; b < step; ++b) advance += device[i + b];
    i += step;
  }
  runMask_.Draw(targetDc_, info, colour);
}

// Glyph bitmaps bring no background of their own, where text output paints
// an opaque run's cell: its advance along the baseline, from the font's
// ascent above the baseline to its descent below, in the background colour.
void CVqRenderer::PaintRunBackground(POINT at, double ux, double uy, int length) {
  TEXTMETRICW metrics{};
  if (length <= 0 || !GetTextMetricsW(targetDc_, &metrics)) return;
  // Up from the baseline, in device units (y grows downwards).
  const double upX = uy, upY = -ux;
  // A point given by its distance along the baseline and above it. For a horizontal run up is (0,
  // -1); for a quarter turn the baseline runs up the page and up is (-1, 0).
  const auto corner = [&](double along, double up) {
    return POINT{at.x + static_cast<LONG>(std::lround(ux * along + upX * up)),
                 at.y + static_cast<LONG>(std::lround(uy * along + upY * up))};
  };
  const double ascent = metrics.tmAscent, descent = -static_cast<double>(metrics.tmDescent);
  // The corners go round the cell in order, so the polygon does not cross itself. At (10, 50) with
  // length 40, ascent 12 and descent 3 they are (10, 38), (50, 38), (50, 53) and (10, 53).
  const POINT box[4] = {corner(0, ascent), corner(length, ascent), corner(length, descent), corner(0, descent)};
  const OwnedBrush brush(CreateSolidBrush(GetTextState().backgroundColour & 0xFFFFFF));
  if (!brush) return;
  const SelectedObject brushSelected(targetDc_, brush.get());
  // Without the null pen the polygon would also get an outline in whatever pen is selected.
  const SelectedObject penSelected(targetDc_, GetStockObject(NULL_PEN));
  // Text is drawn whatever the page's mix for lines and fills.
  const int oldMix = SetROP2(targetDc_, R2_COPYPEN);
  (void)Polygon(targetDc_, box, 4);
  if (oldMix != 0) SetROP2(targetDc_, oldMix);
}

// --- The text operations ------------------------------------------------------------

int CVqRenderer::DrawTrimmedRun(const SPoint* position, RunText run, const int* widths, bool path, TextMode mode) {
  // Leading blanks: the run starts after them.
  int first = 0, offset = 0;
  while (first < run.count && run.IsBlank(first)) offset += widths[first++];
  // One space at the run's own start stands in for all the leading blanks. A run of nothing but
  // blanks ends with it.
  if (first > 0) DrawSingleSpace(DevicePointAlong(*position, 0));
  if (first == run.count) return 1;
  // Trailing blanks: all of them in ANSI text, one otherwise.
  int end = run.count;
  if (run.ansi) {
    // The bytes are walked from the front, because only that way can a pair's second byte be told
    // from a single character. A pair always counts as something to keep, so blanks are cut only
    // after the last pair or nonblank byte.
    int kept = first;
    for (int i = first; i < run.count;) {
      const int step = run.Step(i);
      if (step == 2 || !run.IsBlank(i)) kept = i + step;
      i += step;
    }
    end = kept;
  } else if (run.IsBlank(end - 1)) {
    --end;
  }
  const RunText part = run.From(first, end);
  // The widths are copied because ComputeDeviceWidths may change the last one, and the caller's
  // array is const.
  std::vector<int> spool(widths + first, widths + end), device(static_cast<size_t>(part.count), 0);
  // Where the cut blanks began, from the page's own widths. With widths 5, 5, 10, 10, 5, two
  // leading blanks and one trailing, offset is 10 and cutAt is 30.
  int cutAt = offset;
  for (int i = first; i < end; ++i) cutAt += widths[i];
  ComputeDeviceWidths(part, spool.data(), device.data());

  const TextState& state = GetTextState();
  // A white background is not painted, whatever mode the state asks for.
  SetBkMode(targetDc_, (state.backgroundColour & 0xFFFFFF) == kWhite ? TRANSPARENT : state.backgroundMode);
  const POINT at = DevicePointAlong(*position, offset);
  if (path && BeginPath(targetDc_)) {
    // Glyph bitmaps would add nothing to a path, so Glyph mode falls back to plain text output
    // here.
    DrawRunText(part, device.data(), at, mode == TextMode::Glyph ? TextMode::Normal : mode);
    EndPath(targetDc_);
    const OwnedBrush brush(CreateSolidBrush(state.textColour));
    const SelectedObject selected(targetDc_, brush.get());
    FillPath(targetDc_);
  } else if (mode == TextMode::Glyph) {
    DrawGlyphs(part, device.data(), at, !runFromTextEx_);
  } else {
    DrawRunText(part, device.data(), at, mode);
  }
  if (end < run.count) DrawSingleSpace(DevicePointAlong(*position, cutAt));
  return 1;
}

int CVqRenderer::DrawTextAnsi(LPCSTR text, int count, const SPoint* position, const int* widths) {
  const FontEntry* entry = GetCurrentFont();
  if (entry == nullptr || text == nullptr || widths == nullptr || count <= 0 || targetDc_ == nullptr) return 1;
  RunText run;
  run.ansi = text;
  run.count = count;
  run.dbcs = (entry->languageFlags & GCP_DBCS) != 0;
  run.codePage = GetTextState().codePage;
  bool black = false;
  // On a memory DC the colour rule is not asked at all, so the text colour stays as it is and
  // needs no restoring.
  const bool path = dcKind_ != kDcNotMemory || ColouredTextRule(&black);
  const bool glyph = !path && ((embFontGraphics_ && entry->LogFont().lfCharSet == kShiftJisCharSet) ||
                               (antiAlias_ != 0 && IsColorDC(targetDc_)));
  // Must be set before DrawTrimmedRun, which reads it to choose what a failed glyph does.
  runFromTextEx_ = false;
  (void)DrawTrimmedRun(position, run, widths, path, glyph ? TextMode::Glyph : TextMode::Normal);
  if (black) SetTextColor(targetDc_, GetTextState().textColour);
  return 1;
}

int CVqRenderer::DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                             WORD wideCount, const int* wideWidths, const WORD* glyphs) {
  (void)CVqPlayer::DrawTextRun(position, ansi, ansiCount, ansiWidths, wide, wideCount, wideWidths, glyphs);
  const FontEntry* entry = GetCurrentFont();
  if (entry == nullptr || targetDc_ == nullptr) return 1;
  RunText run;
  const int* widths = nullptr;
  // ANSI text is preferred when there is any, and the UTF-16 units and glyph indices are then
  // ignored. Each form comes with its own widths, so the two must be chosen together.
  if (ansi && ansiCount > 0) {
    run.ansi = ansi;
    run.count = ansiCount;
    widths = ansiWidths;
  } else {
    run.wide = wide;
    run.glyphs = glyphs;
    run.count = wide || glyphs ? wideCount : 0;
    widths = wideWidths;
  }
  if (run.count <= 0 || widths == nullptr) return 1;
  const DWORD flags = entry->languageFlags;
  run.dbcs = (flags & GCP_DBCS) != 0;
  run.codePage = GetTextState().codePage;
  run.spaceGlyph = entry->spaceGlyph;

  const bool glyphsAlone = run.glyphs && !run.wide && !run.ansi;
  bool black = false, path = false;
  bool glyph = dcKind_ != kDcNotMemory && !IsJapaneseNt() && !glyphsAlone;
  // The rule may turn the DC's colour black, so it is asked only when the memory DC has not
  // already settled on glyph bitmaps.
  if (!glyph) path = ColouredTextRule(&black);
  if (!glyph && !path && !glyphsAlone)
    glyph = (embFontGraphics_ && entry->LogFont().lfCharSet == kShiftJisCharSet) ||
            (antiAlias_ != 0 && IsColorDC(targetDc_));
  TextMode mode = glyph ? TextMode::Glyph : TextMode::Normal;
  if (!glyph) {
    bool highByte = false;
    for (int i = 0; run.ansi && i < run.count; ++i) highByte = highByte || static_cast<BYTE>(run.ansi[i]) >= 0x80;
    // These cases put out one character per call, so that GDI cannot reorder the run or join
    // neighbouring bytes into a pair: a Middle East system with a font that does not reorder, high
    // bytes in single-byte text on a double-byte system, and a reordering font without glyph
    // indices.
    if ((GetSystemMetrics(SM_MIDEASTENABLED) && !(flags & GCP_REORDER)) ||
        (run.ansi && !run.dbcs && ProductInfo.DbcsSystem && highByte) || (!run.glyphs && (flags & GCP_REORDER)))
      mode = TextMode::PerCharacter;
  }
  runFromTextEx_ = true;
  (void)DrawTrimmedRun(position, run, widths, path, mode);
  if (black) SetTextColor(targetDc_, GetTextState().textColour);
  return 1;
}
