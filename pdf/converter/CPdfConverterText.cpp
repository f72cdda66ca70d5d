// The converter's fonts and text: which fonts are embedded, the text
// state, the runs and their glyphs, and the headings found in them.
#include "pdf/converter/CPdfConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/spool/TextRecords.h"
#include "formats/ttf/CTtf.h"
#include "pdf/converter/HeadingMatch.h"
#include "platform/base/codepage.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "reader/spool/TempFontList.h"
#include "support/base/text/TextConversions.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/settings/FontSubstitutes.h"

namespace {

// Glyphs placed by one call; a longer run is written in pieces.
constexpr int kMaxRunGlyphs = 256;
// The language flags that placement is asked for.
constexpr DWORD kPlacementFlags = 0x103B;
constexpr DWORD kReorderFlag = 0x0002;
constexpr char kAlwaysEmbed[] = "AlwaysEmbed";
// Face-name field of a font that names an embedded font by its id.
constexpr DWORD kFirstVersionWithFontIds = 6;
constexpr DWORD kFirstVersionWithFontFlags = 7;
constexpr size_t kEmbeddedFlagsAt = 6;
constexpr BYTE kEmbeddedVertical = 0x04;
// A replaced character is examined again at most this often, so that a
// replacement that leads back to an earlier character ends.
constexpr int kReplacementRounds = 2;
constexpr WCHAR kSymbolBase = 0xF000;
// The face substitutions kept for a conversion; a job of more faces asks
// for the others each time.
constexpr size_t kKeptSubstitutions = 64;

// Copies a face name into a zeroed LOGFONT face field, terminated.
void SetFaceName(LPSTR field, LPCSTR name) {
  std::memset(field, 0, LF_FACESIZE);
  std::memcpy(field, name, strnlen(name, LF_FACESIZE - 1));
}

// Whether the last of `count` bytes is the lead byte of a double-byte
// character (the pairs read from the first byte on).
bool LeadByteEnds(LPCSTR text, int count, UINT codePage) {
  int i = 0;
  while (i < count) i += IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])) ? 2 : 1;
  return i > count;
}

bool IsIdentityOrder(const UINT* order, int count) {
  for (int i = 0; i < count; ++i) {
    if (order[i] != static_cast<UINT>(i)) return false;
  }
  return true;
}

}  // namespace

// --- Fonts ----------------------------------------------------------------------

int CPdfConverter::StoreFont(BYTE* description, int length) {
  constexpr int kFaceAt = static_cast<int>(offsetof(FontDescription, logFont) + offsetof(LOGFONTA, lfFaceName));
  if (length >= kFaceAt + LF_FACESIZE) {
    FontDescription font;
    std::memcpy(&font, description, std::min<size_t>(sizeof font, static_cast<size_t>(length)));
    LOGFONTA& lf = font.logFont;
    char own[LF_FACESIZE] = {};
    char unique[LF_FACESIZE] = {};
    bool found = false;
    if (GetFileVersion() < kFirstVersionWithFontIds && lf.lfClipPrecision == kClipEmbedded) {
      std::memcpy(unique, lf.lfFaceName, LF_FACESIZE - 1);
      found = LookupTempFont(0, unique, kTempFontOwnName, own) != 0;
    } else if (IsEmbeddedFontA(&lf)) {
      DWORD id = 0;
      std::memcpy(&id, lf.lfFaceName, sizeof id);
      (void)EnsureEmbeddedFont(id);
      found = LookupTempFont(id, nullptr, kTempFontOwnName, own) &&
              LookupTempFont(id, nullptr, kTempFontUniqueName, unique);
      const bool vertical = GetFileVersion() >= kFirstVersionWithFontFlags &&
                            (static_cast<BYTE>(lf.lfFaceName[kEmbeddedFlagsAt]) & kEmbeddedVertical);
      if (found && vertical) {
        MakeVerticalFaceName(own);
        MakeVerticalFaceName(unique);
      }
    }
    if (found) {
      // A vertical face ("@" and the family) is no installed family: its
      // text is shown with the job's own font, as the player shows it.
      const bool keepEmbedded =
          (fontsKey_.GetHandle() && fontsKey_.GetDword(own, 0) != 0) || !installedFonts_.IsInstalled(own);
      SetFaceName(lf.lfFaceName, keepEmbedded ? unique : own);
      lf.lfClipPrecision = keepEmbedded ? kClipEmbedded : 0;
      std::memcpy(description, &font, std::min<size_t>(sizeof font, static_cast<size_t>(length)));
    }
  }
  return CVqPlayer::StoreFont(description, length);
}

int CPdfConverter::AddEmbFaceName(LPCSTR uniqueName, LPCSTR ownName) {
  if (!CVqPlayer::AddEmbFaceName(uniqueName, ownName)) return 0;
  return writer_.MapEmbeddedFaceName(ownName, uniqueName);
}

int CPdfConverter::GetPdfFont(int index) {
  const CFontTable& table = GetFontTable();
  if (index < 0 || index >= table.Count()) return -1;
  LOGFONTA lf = table.At(index).LogFont();
  const bool registered = fontsKey_.GetHandle() != nullptr;
  const bool embed =
      lf.lfClipPrecision == kClipEmbedded ||
      (registered && (fontsKey_.GetDword(lf.lfFaceName, 0) != 0 || fontsKey_.GetDword(kAlwaysEmbed, 0) != 0));
  char own[LF_FACESIZE] = {};
  if (!embed) {
    SubstituteFace(lf);
  } else if (!LookupTempFont(0, lf.lfFaceName, kTempFontOwnName, own)) {
    SetFaceName(own, lf.lfFaceName);
  }
  return writer_.AddFont(lf, embed ? 1 : 0, own);
}

void CPdfConverter::SubstituteFace(LOGFONTA& lf) {
  for (const SubstitutedFace& known : substitutedFaces_) {
    if (known.charSet == lf.lfCharSet && std::memcmp(known.face, lf.lfFaceName, LF_FACESIZE) == 0) {
      std::memcpy(lf.lfFaceName, known.newFace, LF_FACESIZE);
      lf.lfCharSet = known.newCharSet;
      return;
    }
  }
  SubstitutedFace asked;
  std::memcpy(asked.face, lf.lfFaceName, LF_FACESIZE);
  asked.charSet = lf.lfCharSet;
  (void)ApplyFontSubstitutes(lf);
  std::memcpy(asked.newFace, lf.lfFaceName, LF_FACESIZE);
  asked.newCharSet = lf.lfCharSet;
  if (substitutedFaces_.size() < kKeptSubstitutions) substitutedFaces_.push_back(asked);
}

// --- The text state -------------------------------------------------------------------

namespace {

// Page coordinates are 16 bits: a font higher than they reach comes from a
// damaged record, and measuring it would run every width past an int.
constexpr LONG kMaxFontHeight = 0x7FFF;
bool IsDrawableHeight(LONG height) { return height >= -kMaxFontHeight && height <= kMaxFontHeight; }

}  // namespace

int CPdfConverter::SetTextState(const BYTE* body, DWORD length) {
  if (!CVqPlayer::SetTextState(body, length)) return 0;
  TextState change;
  if (!DecodeTextState(body, length, &change)) return 1;
  const TextState& state = GetTextState();
  if (change.mask & kTextStateFont) {
    const FontEntry* font = GetCurrentFont();
    if (font && !IsDrawableHeight(font->LogFont().lfHeight)) {
      ReportError(kErrorFormat, GetFileName(), "a font is higher than any page");
      return 0;
    }
    if (font) {
      const LOGFONTA& lf = font->LogFont();
      // A font narrowed or widened by its width is shown at the scale of
      // that width to the natural average width.
      int average = 0;
      if (lf.lfWidth != 0) {
        LOGFONTA natural = lf;
        natural.lfWidth = 0;
        const OwnedFont measured(CreateFontIndirectA(&natural));
        if (measured) {
          const SelectedObject selected(GetReferenceDc(), measured.get());
          TEXTMETRICA metrics;
          if (GetTextMetricsA(GetReferenceDc(), &metrics)) average = metrics.tmAveCharWidth;
        }
      }
      const int pdfFont = GetPdfFont(GetCurrentFontIndex());
      if (pdfFont < 0) return 0;
      const SIZE requested = {lf.lfWidth ? lf.lfWidth : 1, 1};
      const SIZE natural = {average ? average : 1, 1};
      writer_.SetFont(pdfFont, std::abs(lf.lfHeight), lf.lfEscapement, &requested, &natural);
      (void)writer_.SetTextCodePage(static_cast<int>(state.codePage));
    }
    headingLevel_ = 0;
    if (options_.HeadingLevelCount > 0 && font) DetectHeadingLevel();
  }
  if (change.mask & kTextStateColour) writer_.SetTextColor(state.textColour);
  if (change.mask & kTextStateCodePage) (void)writer_.SetTextCodePage(static_cast<int>(state.codePage));
  return 1;
}

void CPdfConverter::DetectHeadingLevel() {
  FontEntry* font = GetCurrentFont();
  const LOGFONTA& lf = font->LogFont();
  char own[LF_FACESIZE] = {};
  const bool embedded =
      lf.lfClipPrecision == kClipEmbedded && LookupTempFont(0, lf.lfFaceName, kTempFontOwnName, own) != 0;
  headingLevel_ = MatchHeadingFormat(lf, GetResolution(), options_.HeadingFormats, options_.HeadingLevelCount,
                                     embedded ? own : nullptr);
}

// --- Text runs ------------------------------------------------------------------------------

namespace {

// One piece of a run, ready for the writer.
struct PlacedRun {
  std::vector<WORD> glyphs;
  std::vector<int> widths;
  std::vector<UINT> order;
};

}  // namespace

int CPdfConverter::DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                               WORD wideCount, const int* wideWidths, const WORD* glyphs) {
  (void)CVqPlayer::DrawTextRun(position, ansi, ansiCount, ansiWidths, wide, wideCount, wideWidths, glyphs);
  return WriteTextRun(position, ansi, ansiCount, ansiWidths, wide, wideCount, wideWidths, glyphs);
}

// The short text records of older jobs are written as ANSI runs.
int CPdfConverter::DrawTextAnsi(LPCSTR text, int count, const SPoint* position, const int* widths) {
  if (!CVqPlayer::DrawTextAnsi(text, count, position, widths)) return 0;
  if (count <= 0 || count > 0xFFFF) return 1;
  return WriteTextRun(position, text, static_cast<WORD>(count), widths, nullptr, 0, nullptr, nullptr);
}

int CPdfConverter::WriteTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths,
                                LPCWSTR wide, WORD wideCount, const int* wideWidths, const WORD* glyphs) {
  if (!FlushPendingClip()) return 0;
  FontEntry* font = GetCurrentFont();
  if (!font) return 1;
  const HDC dc = GetReferenceDc();
  const DWORD flags = font->languageFlags & kPlacementFlags;
  const int count = ansi ? ansiCount : wideCount;
  const int* widths = ansi ? ansiWidths : wideWidths;
  if (count <= 0 || !widths) return 1;
  // ANSI text of a double-byte font: the bytes of a character stay in one
  // piece, and a character has one glyph and one width.
  const bool dbcs = ansi && font->IsDbcs();
  const UINT textCodePage = GetTextState().codePage;

  // The characters of the whole run as UTF-16, for the heading and for
  // the runs whose characters are replaced.
  std::vector<WCHAR> text;
  if (wide) text.assign(wide, wide + count);
  CTtf* ttf = GetTrueTypeFont();
  if (wide && IsUnicode() && ttf && !ttf->MatchesGdiGlyphs(dc)) {
    const UINT codePage = GetACP();
    for (WCHAR& ch : text) {
      for (int round = 0; round < kReplacementRounds && ttf->CharToGlyph(ch) == 0; ++round) {
        if (ch < 0x100 && ttf->CharToGlyph(static_cast<WORD>(kSymbolBase + ch)) != 0) {
          ch = static_cast<WCHAR>(kSymbolBase + ch);
          break;
        }
        const UINT code = WideCharToMbcsCode(ch, codePage);
        if (code == 0 || code == ch) break;
        ch = static_cast<WCHAR>(code);
      }
    }
  }

  bool reordered = false;
  POINT at = {position->x, position->y};
  const double angle = font->LogFont().lfEscapement * 3.14159265358979323846 / 1800.0;
  for (int first = 0; first < count;) {
    int n = std::min(count - first, kMaxRunGlyphs);
    // Never end a piece between the bytes of a double-byte character:
    // a lead byte that would be the piece's last goes to the next.
    if (dbcs && n < count - first && LeadByteEnds(ansi + first, n, textCodePage)) --n;
    PlacedRun run;
    run.glyphs.resize(static_cast<size_t>(n));
    run.order.resize(static_cast<size_t>(n));
    if (dbcs) {
      // One width a character: a double-byte character's bytes together.
      for (int i = 0; i < n; ++i) {
        const bool pair = i + 1 < n && IsDBCSLeadByteEx(textCodePage, static_cast<BYTE>(ansi[first + i]));
        run.widths.push_back(widths[first + i] + (pair ? widths[first + i + 1] : 0));
        if (pair) ++i;
      }
    } else {
      run.widths.assign(widths + first, widths + first + n);
    }
    int placed = n;
    if (glyphs && !ansi && !wide) {
      std::copy(glyphs + first, glyphs + first + n, run.glyphs.begin());
      for (int i = 0; i < n; ++i) run.order[static_cast<size_t>(i)] = static_cast<UINT>(i);
      if (run.widths.back() == 0 && ttf)
        run.widths.back() = ttf->GetScaledAdvance(run.glyphs.back(), std::abs(font->LogFont().lfHeight));
    } else {
      std::vector<WCHAR> out(static_cast<size_t>(n));
      DWORD result = 0;
      if (ansi) {
        GCP_RESULTSA gcp = {};
        gcp.lStructSize = sizeof gcp;
        gcp.lpGlyphs = out.data();
        gcp.lpOrder = run.order.data();
        gcp.nGlyphs = static_cast<UINT>(n);
        result = GetCharacterPlacementA(dc, ansi + first, n, 0, &gcp, flags);
        placed = static_cast<int>(gcp.nGlyphs);
        if (result && run.widths.back() == 0)
          (void)GetCharWidthA(dc, static_cast<BYTE>(ansi[first + n - 1]), static_cast<BYTE>(ansi[first + n - 1]),
                              &run.widths.back());
      } else if (ttf) {
        GCP_RESULTSW gcp = {};
        gcp.lStructSize = sizeof gcp;
        gcp.lpGlyphs = out.data();
        gcp.lpOrder = run.order.data();
        gcp.nGlyphs = static_cast<UINT>(n);
        result = ttf->GetCharacterPlacement(dc, text.data() + first, n, 0, &gcp, flags);
        placed = static_cast<int>(gcp.nGlyphs);
        if (result && run.widths.back() == 0)
          (void)GetCharWidthW(dc, text[static_cast<size_t>(first + n - 1)], text[static_cast<size_t>(first + n - 1)],
                              &run.widths.back());
      }
      // The widths give the most glyphs a piece can show.
      if (result && placed > 0 && placed <= static_cast<int>(run.widths.size())) {
        std::copy(out.begin(), out.begin() + placed, run.glyphs.begin());
      } else {
        placed = 0;  // placement failed: the piece is skipped
      }
    }
    if (placed > 0) {
      if (GetTextState().backgroundMode == kBackgroundOpaque) {
        int sum = 0;
        for (const int width : run.widths) sum += width;
        const int top = at.y - font->textMetrics.tmAscent;
        const RECT box = {at.x, top, at.x + sum, top + font->textMetrics.tmHeight};
        // The box is drawn in the background colour; the fill colour of the
        // graphics after it stays the brush's.
        const COLORREF brush = writer_.GetWantedState().BrushColor;
        writer_.SetBrushColor(GetTextState().backgroundColour);
        const int filled = writer_.EndText(true) && writer_.FillRectangle(box);
        writer_.SetBrushColor(brush);
        if (!filled) return 0;
      }
      // Widths of the characters the glyphs stand for, one per glyph.
      run.glyphs.resize(static_cast<size_t>(placed));
      if ((font->languageFlags & kReorderFlag) && !IsIdentityOrder(run.order.data(), placed)) {
        reordered = true;
        if (!ShowReorderedGlyphs(at, run.glyphs.data(), placed, run.widths.data(), run.order.data())) return 0;
      } else if (!writer_.ShowTextW(at, run.glyphs.data(), placed, run.widths.data())) {
        return 0;
      }
    }
    int advance = 0;
    for (const int width : run.widths) advance += width;
    at.x += static_cast<LONG>(std::lround(advance * std::cos(angle)));
    at.y -= static_cast<LONG>(std::lround(advance * std::sin(angle)));
    first += n;
  }
  if (headingLevel_ > 0 && !reordered) {
    if (!OfferHeading(position, ansi, wide ? text.data() : nullptr, glyphs, count)) return 0;
  }
  return 1;
}

int CPdfConverter::ShowReorderedGlyphs(POINT position, const WORD* glyphs, int count, const int* widths,
                                       const UINT* order) {
  std::vector<LONG> x(static_cast<size_t>(count));
  LONG at = position.x;
  for (int i = 0; i < count; ++i) {
    x[static_cast<size_t>(i)] = at;
    at += widths[i];
  }
  for (int i = 0; i < count;) {
    if (order[i] == static_cast<UINT>(i)) {
      int end = i;
      while (end < count && order[end] == static_cast<UINT>(end)) ++end;
      if (!writer_.ShowTextW(POINT{x[static_cast<size_t>(i)], position.y}, glyphs + i, end - i, widths + i)) return 0;
      i = end;
      continue;
    }
    const UINT target = order[i] < static_cast<UINT>(count) ? order[i] : static_cast<UINT>(i);
    if (!writer_.ShowTextW(POINT{x[target], position.y}, glyphs + i, 1, widths + target)) return 0;
    ++i;
  }
  return 1;
}

int CPdfConverter::OfferHeading(const SPoint* position, LPCSTR ansi, LPCWSTR wide, const WORD* glyphs, int count) {
  const int level = headingLevel_ - 1 + (options_.BookmarkEachJob == 1 ? 1 : 0);
  std::string ansiText;
  std::u16string wideText;
  if (ansi) ansiText.assign(ansi, static_cast<size_t>(count));
  if (wide) wideText.assign(wide, static_cast<size_t>(count));
  if (!ansi && !wide && glyphs) {
    CTtf* ttf = GetTrueTypeFont();
    if (!ttf) return 1;
    for (int i = 0; i < count; ++i) wideText.push_back(static_cast<char16_t>(ttf->GlyphToChar(glyphs[i])));
  }
  return bookmarks_.AddCandidate(CurrentSource(), level, position->y, ansi ? ansiText.c_str() : nullptr,
                                 wideText.empty() ? nullptr : wideText.c_str());
}
