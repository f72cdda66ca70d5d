// GetOutlineTextMetrics from the selected font's head, hhea, OS/2 and post
// tables.
#include "platform/gdi/outline_metrics.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"

namespace {

// Builds the answer to GetOutlineTextMetrics in its W and A forms. FillNumbers loads the font's
// tables, decodes their big-endian fields, scales font units to the em height and collects four
// names in UTF-16. Each entry point then adds the text metrics in its own form, and the A form
// also converts the names. Layout puts the names behind the structure, and Answer copies the
// result out or just reports its size.
int Big16(const BYTE* p) { return static_cast<SHORT>((p[0] << 8) | p[1]); }
int BigU16(const BYTE* p) { return (p[0] << 8) | p[1]; }
LONG Big32(const BYTE* p) {
  // The first byte is widened to DWORD before the shift, so a set top bit does not overflow an
  // int.
  return static_cast<LONG>((static_cast<DWORD>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// The tables' bytes; a table the font lacks, or shorter than asked, reads
// as zeros and `present` false.
struct Table {
  // Large enough for every field read here; the furthest is the two-byte cap height at offset 88.
  BYTE bytes[96] = {};
  bool present = false;
};

// The first Data call, without a buffer, asks for the length. A table longer than the array is cut
// to its first 96 bytes and still counts as present.
Table Load(const platform::FontFace& face, DWORD tag, DWORD minimum) {
  Table table;
  const DWORD length = face.Data(tag, 0, nullptr, 0);
  if (length == GDI_ERROR || length < minimum) return table;
  const DWORD wanted = length < sizeof table.bytes ? length : sizeof table.bytes;
  table.present = face.Data(tag, 0, table.bytes, wanted) == wanted;
  // Wipes what a failed read may have left, so callers can rely on zeros when the table is absent.
  if (!table.present) std::memset(table.bytes, 0, sizeof table.bytes);
  return table;
}

// The numeric part, in font units scaled to the em height; the text
// metrics of the W form.
template <typename Metrics>
bool FillNumbers(HDC hdc, Metrics* out, TEXTMETRICW* text, std::u16string names[4], BYTE* charSet) {
  std::shared_ptr<platform::FontObject> font;
  const auto selected = platform::SelectedFace(hdc, &font);
  if (!selected) return false;
  const platform::FontFace& face = *selected;
  const Table head = Load(face, VQX_FONT_TABLE('h', 'e', 'a', 'd'), 54);
  const Table hhea = Load(face, VQX_FONT_TABLE('h', 'h', 'e', 'a'), 36);
  const Table post = Load(face, VQX_FONT_TABLE('p', 'o', 's', 't'), 16);
  // head and hhea are required; without OS/2 or post the answer is still given, with zeros or hhea
  // values in their place.
  if (!face.IsSfnt() || !head.present || !hhea.present) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // OS/2 version 0 ends at byte 78; sCapHeight and sxHeight come with version 2.
  const Table os2 = Load(face, VQX_FONT_TABLE('O', 'S', '/', '2'), 78);
  // The version number is not enough: the table must also be long enough to hold the version 2
  // fields.
  const bool os2v2 =
      os2.present && BigU16(os2.bytes) >= 2 && face.Data(VQX_FONT_TABLE('O', 'S', '/', '2'), 0, nullptr, 0) >= 96;
  platform::MeasureTextMetrics(*font, face, text);
  const int em = font->EmHeight();
  const int unitsPerEm = face.UnitsPerEm() > 0 ? face.UnitsPerEm() : 1;
  // MulDiv rounds to nearest: 1434 units at an em of 16 and 2048 units per em is 11.2, giving 11.
  const auto scale = [&](int value) { return MulDiv(value, em, unitsPerEm); };
  const BYTE* o = os2.bytes;
  *out = Metrics{};
  if (os2.present) std::memcpy(&out->otmPanoseNumber, o + 32, sizeof out->otmPanoseNumber);
  out->otmfsSelection = os2.present ? static_cast<UINT>(BigU16(o + 62)) : 0;
  out->otmfsType = os2.present ? static_cast<UINT>(BigU16(o + 8)) : 0;
  // Rise and run matter only as a ratio, so they stay unscaled.
  out->otmsCharSlopeRise = Big16(hhea.bytes + 18);
  out->otmsCharSlopeRun = Big16(hhea.bytes + 20);
  // post's italic angle is 16.16 degrees.
  out->otmItalicAngle = post.present ? static_cast<int>(static_cast<double>(Big32(post.bytes + 4)) * 10 / 65536) : 0;
  out->otmEMSquare = static_cast<UINT>(unitsPerEm);
  // The OS/2 values are preferred for ascent, descent and line gap; hhea stands in when that table
  // is absent. The otmMac members below always come from hhea.
  out->otmAscent = scale(os2.present ? Big16(o + 68) : Big16(hhea.bytes + 4));
  out->otmDescent = scale(os2.present ? Big16(o + 70) : Big16(hhea.bytes + 6));
  out->otmLineGap = static_cast<UINT>(scale(os2.present ? Big16(o + 72) : Big16(hhea.bytes + 8)));
  out->otmsCapEmHeight = os2v2 ? static_cast<UINT>(scale(Big16(o + 88))) : 0;
  out->otmsXHeight = os2v2 ? static_cast<UINT>(scale(Big16(o + 86))) : 0;
  // RECT wants left, top, right, bottom, while head stores both minimums before both maximums,
  // hence the offsets 36, 42, 40, 38.
  out->otmrcFontBox = RECT{scale(Big16(head.bytes + 36)), scale(Big16(head.bytes + 42)), scale(Big16(head.bytes + 40)),
                           scale(Big16(head.bytes + 38))};
  out->otmMacAscent = scale(Big16(hhea.bytes + 4));
  out->otmMacDescent = scale(Big16(hhea.bytes + 6));
  out->otmMacLineGap = static_cast<UINT>(scale(Big16(hhea.bytes + 8)));
  out->otmusMinimumPPEM = static_cast<UINT>(BigU16(head.bytes + 46));
  // Reads an adjacent x and y pair. Without OS/2 the bytes are zeros, so the point is 0, 0.
  const auto point = [&](int at) { return POINT{scale(Big16(o + at)), scale(Big16(o + at + 2))}; };
  out->otmptSubscriptSize = point(10);
  out->otmptSubscriptOffset = point(14);
  out->otmptSuperscriptSize = point(18);
  out->otmptSuperscriptOffset = point(22);
  out->otmsStrikeoutSize = static_cast<UINT>(scale(Big16(o + 26)));
  out->otmsStrikeoutPosition = scale(Big16(o + 28));
  // No check of post.present is needed, since an absent table reads as zeros.
  out->otmsUnderscoreSize = scale(Big16(post.bytes + 10));
  out->otmsUnderscorePosition = scale(Big16(post.bytes + 8));
  names[0] = face.Name(1);
  // The family name stands in when the font has no name 4, here and for the full name below.
  names[1] = face.Name(4).empty() ? face.Family() : face.Name(4);
  names[2] = face.Name(2);
  names[3] = face.Name(4).empty() ? face.Family() : face.Name(4);
  *charSet = static_cast<BYTE>(text->tmCharSet);
  return true;
}

// The structure followed by the names: the whole answer.
template <typename Metrics, typename Char>
std::vector<BYTE> Layout(const Metrics& numbers, const std::basic_string<Char> names[4]) {
  std::vector<BYTE> bytes(sizeof(Metrics), 0);
  Metrics metrics = numbers;
  size_t at = sizeof(Metrics);
  using Str = Char*;
  // The order must match the one in which FillNumbers fills names: family, face, style, full.
  Str* fields[4] = {&metrics.otmpFamilyName, &metrics.otmpFaceName, &metrics.otmpStyleName, &metrics.otmpFullName};
  std::vector<BYTE> tail;
  for (int i = 0; i < 4; ++i) {
    // Windows keeps offsets from the structure's start in these members.
    *fields[i] = reinterpret_cast<Str>(static_cast<uintptr_t>(at + tail.size()));
    const BYTE* text = reinterpret_cast<const BYTE*>(names[i].c_str());
    // The terminator is copied too. In the A form "Arial" takes 6 bytes, so the face name's offset
    // is the structure's size plus 6.
    tail.insert(tail.end(), text, text + (names[i].size() + 1) * sizeof(Char));
  }
  metrics.otmSize = static_cast<UINT>(bytes.size() + tail.size());
  // Copied only now, when the offsets and otmSize are final.
  std::memcpy(bytes.data(), &metrics, sizeof metrics);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// A null pointer asks for the size needed. A buffer smaller than the structure fails.
template <typename Metrics>
UINT Answer(const std::vector<BYTE>& whole, UINT size, Metrics* metrics) {
  if (metrics == nullptr) return static_cast<UINT>(whole.size());
  if (size < sizeof(Metrics)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A buffer that holds the structure but not all the names gets a cut copy. The return value is
  // still the full size, so a caller can tell by comparing.
  std::memcpy(metrics, whole.data(), size < whole.size() ? size : whole.size());
  return static_cast<UINT>(whole.size());
}

}  // namespace

UINT GetOutlineTextMetricsW(HDC hdc, UINT size, OUTLINETEXTMETRICW* metrics) {
  OUTLINETEXTMETRICW numbers;
  TEXTMETRICW text;
  std::u16string names[4];
  BYTE charSet = 0;
  if (!FillNumbers(hdc, &numbers, &text, names, &charSet)) return 0;
  // Must follow FillNumbers, which clears the whole structure first.
  numbers.otmTextMetrics = text;
  return Answer(Layout(numbers, names), size, metrics);
}

UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* metrics) {
  OUTLINETEXTMETRICA numbers;
  TEXTMETRICW text;
  std::u16string wideNames[4];
  BYTE charSet = 0;
  if (!FillNumbers(hdc, &numbers, &text, wideNames, &charSet)) return 0;
  platform::NarrowTextMetrics(text, &numbers.otmTextMetrics);
  const UINT codePage = platform::CodePageOfCharSet(charSet);
  std::string names[4];
  // The symbol character set has code page 0, so its names are converted with the ANSI code page
  // instead.
  for (int i = 0; i < 4; ++i) names[i] = platform::AnsiFromUtf16(wideNames[i], codePage == 0 ? CP_ACP : codePage);
  return Answer(Layout(numbers, names), size, metrics);
}
