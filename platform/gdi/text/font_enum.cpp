// EnumFontFamiliesEx: the scalable fonts of the run-time list and the host.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/text/font_object.h"

namespace {

// A character set with the name reported for it in elfScript.
struct Script {
  BYTE charSet;
  const char16_t* name;
};

// In the order Windows lists a face's character sets.
constexpr Script kScripts[] = {
    {ANSI_CHARSET, u"Western"},          {EASTEUROPE_CHARSET, u"Central European"},
    {RUSSIAN_CHARSET, u"Cyrillic"},      {GREEK_CHARSET, u"Greek"},
    {TURKISH_CHARSET, u"Turkish"},       {HEBREW_CHARSET, u"Hebrew"},
    {ARABIC_CHARSET, u"Arabic"},         {BALTIC_CHARSET, u"Baltic"},
    {VIETNAMESE_CHARSET, u"Vietnamese"}, {THAI_CHARSET, u"Thai"},
    {SHIFTJIS_CHARSET, u"Japanese"},     {GB2312_CHARSET, u"CHINESE_GB2312"},
    {HANGEUL_CHARSET, u"Hangul"},        {CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {JOHAB_CHARSET, u"Johab"},           {SYMBOL_CHARSET, u"Symbol"},
};

// Font tables are big-endian. The bytes are widened to DWORD before shifting, since a top byte of
// 0x80 or more would not fit a signed int.
DWORD Big32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}

// The Unicode and code-page ranges of OS/2 (version 1 and later); a font
// without them supports ANSI.
FONTSIGNATURE SignatureOf(const platform::FontFace& face) {
  FONTSIGNATURE signature{};
  // Just long enough for the last field read, the four bytes at offset 82.
  BYTE os2[86] = {};
  const DWORD tag = VQX_FONT_TABLE('O', 'S', '/', '2');
  // A table too short to fill the buffer fails the size comparison, so the fields are read only
  // when all of them are there. The first two bytes are the table's version.
  if (face.IsSfnt() && face.Data(tag, 0, os2, sizeof os2) == sizeof os2 && ((os2[0] << 8) | os2[1]) >= 1) {
    for (int i = 0; i < 4; ++i) signature.fsUsb[i] = Big32(os2 + 42 + 4 * i);
    signature.fsCsb[0] = Big32(os2 + 78);
    signature.fsCsb[1] = Big32(os2 + 82);
  }
  // Applies also to a table that is present but declares no code page in its first word, so a face
  // always supports at least one set.
  if (signature.fsCsb[0] == 0) signature.fsCsb[0] = 1;  // ANSI
  return signature;
}

// The character set is passed in the pointer's value, as TranslateCharsetInfo expects. `info` is
// read only after success; a set outside its table is unsupported. Greek, with bit 3, tests the
// mask 8.
bool Supports(const FONTSIGNATURE& signature, BYTE charSet) {
  CHARSETINFO info;
  return TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(charSet)), &info, TCI_SRCCHARSET) &&
         (signature.fsCsb[0] & info.fs.fsCsb[0]) != 0;
}

// `size` counts elements including the terminator and must be at least 1, since size - 1 is
// unsigned and would wrap at 0.
void CopyName(WCHAR* out, size_t size, const std::u16string& name) {
  const size_t count = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(out, name.data(), count * sizeof(WCHAR));
  out[count] = 0;
}

// One call's records in the W form.
struct Entry {
  ENUMLOGFONTEXW font{};
  NEWTEXTMETRICEXW metrics{};
  DWORD type = 0;
};

// Builds the record in two passes: the LOGFONT first describes the font to measure, then is
// overwritten with the measured values that the callback is to see.
Entry Describe(const platform::FontFace& face, const FONTSIGNATURE& signature, const Script& script) {
  Entry entry;
  LOGFONTW& lf = entry.font.elfLogFont;
  // A negative height asks for an em of that size. With the em equal to the face's units, the
  // metrics come out in design units.
  lf.lfHeight = -(face.UnitsPerEm() > 0 ? face.UnitsPerEm() : 2048);
  lf.lfWeight = face.Bold() ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = face.Italic() ? 1 : 0;
  lf.lfCharSet = script.charSet;
  CopyName(lf.lfFaceName, LF_FACESIZE, face.Family());
  platform::FontObject sized(lf, false);
  TEXTMETRICW& tm = entry.metrics.ntmTm.tm;
  platform::MeasureTextMetrics(sized, face, &tm);
  // From here on the height is the measured cell height, no longer the em height asked for above.
  lf.lfHeight = tm.tmHeight;
  lf.lfWidth = tm.tmAveCharWidth;
  lf.lfOutPrecision = 3;   // OUT_STROKE_PRECIS, as Windows reports outline fonts
  lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  lf.lfQuality = 1;        // DRAFT_QUALITY
  // TMPF_FIXED_PITCH is set for fonts of variable pitch, despite its name; hence 2
  // (VARIABLE_PITCH) when set and 1 (FIXED_PITCH) when not.
  lf.lfPitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 2 : 1);
  // The metrics must name the same set as the LOGFONT, as one face is listed once per set.
  tm.tmCharSet = script.charSet;
  // Names 4 and 2 of the font's name table are the full name and the style; a face without a full
  // name shows its family.
  CopyName(entry.font.elfFullName, LF_FULLFACESIZE, face.Name(4).empty() ? face.Family() : face.Name(4));
  CopyName(entry.font.elfStyle, LF_FACESIZE, face.Name(2));
  CopyName(entry.font.elfScript, LF_FACESIZE, script.name);
  NEWTEXTMETRICW& ntm = entry.metrics.ntmTm;
  ntm.ntmFlags = (face.Italic() ? NTM_ITALIC : 0) | (face.Bold() ? NTM_BOLD : 0) |
                 (!face.Italic() && !face.Bold() ? NTM_REGULAR : 0) | (face.TrueTypeOutlines() ? 0 : NTM_PS_OPENTYPE);
  ntm.ntmSizeEM = static_cast<UINT>(face.UnitsPerEm());
  ntm.ntmCellHeight = static_cast<UINT>(tm.tmHeight);
  ntm.ntmAvgWidth = static_cast<UINT>(tm.tmAveCharWidth);
  entry.metrics.ntmFontSig = signature;
  entry.type = face.TrueTypeOutlines() ? TRUETYPE_FONTTYPE : 0;
  return entry;
}

// What a font file lists, per character set it supports, in the order of
// kScripts. Opening a face and measuring it is by far the most of an
// enumeration, and callers enumerate set by set, so each file is described
// once per process; a file that changes (its size or time) is described
// again.
struct DescribedFace {
  // Size and time of the file when it was described, compared with the file's present ones on each
  // lookup.
  off_t size = 0;
  struct timespec modified {};
  std::u16string family;
  std::vector<Entry> entries;
};

// The entries of the face, or null when it cannot be opened. The result
// stays valid: entries are never removed, only replaced under the lock.
std::shared_ptr<const DescribedFace> Described(const platform::ListedFont& listed) {
  static std::mutex lock;
  // The face index is part of the key because a collection file holds several faces under one
  // path.
  static std::map<std::pair<std::string, int>, std::shared_ptr<const DescribedFace>> cache;
  struct stat info {};
  // Taken before the face is opened: if the file changes while it is being read, the older stamp
  // is stored and the next call describes the file again.
  if (stat(listed.hostPath.c_str(), &info) != 0) return nullptr;
  const auto key = std::make_pair(listed.hostPath, listed.index);
  {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = cache.find(key);
    if (found != cache.end() && found->second->size == info.st_size &&
        found->second->modified.tv_sec == info.st_mtim.tv_sec &&
        found->second->modified.tv_nsec == info.st_mtim.tv_nsec) {
      return found->second;
    }
  }
  // Opened and measured outside the lock, so that slow work does not hold up other threads. Two
  // threads may describe the same face at once; the later one replaces the entry, and the shared
  // pointers keep both results valid.
  const auto face = platform::FontFace::Open(listed.hostPath, listed.index);
  if (!face) return nullptr;
  auto described = std::make_shared<DescribedFace>();
  described->size = info.st_size;
  described->modified = info.st_mtim;
  described->family = face->Family();
  const FONTSIGNATURE signature = SignatureOf(*face);
  for (const Script& script : kScripts) {
    if (Supports(signature, script.charSet)) described->entries.push_back(Describe(*face, signature, script));
  }
  std::lock_guard<std::mutex> guard(lock);
  cache[key] = described;
  return described;
}

// Walks the fonts; `emit` returns the callback's result. Returns the last.
template <typename Emit>
int Enumerate(HDC hdc, const LOGFONTW& asked, Emit emit) {
  // The DC is only checked to exist; nothing of it affects the list.
  if (!platform::LookupDc(hdc)) return 0;
  // A set no face can list needs no font opened: callers walk all 256.
  const bool known = asked.lfCharSet == DEFAULT_CHARSET ||
                     std::any_of(std::begin(kScripts), std::end(kScripts),
                                 [&](const Script& script) { return script.charSet == asked.lfCharSet; });
  // The same result as a walk that found nothing: 1, as 0 would look like a callback that stopped.
  if (!known) return 1;
  std::u16string family;
  for (int i = 0; i < LF_FACESIZE && asked.lfFaceName[i] != 0; ++i) family.push_back(asked.lfFaceName[i]);
  // Two separate filters: filesSeen drops a face that ListFonts names twice, familiesSeen lists
  // only the first face of a family in each set when no name was asked for.
  std::set<std::pair<std::u16string, BYTE>> familiesSeen;
  std::set<std::pair<std::string, int>> filesSeen;
  int result = 1;
  for (const platform::ListedFont& listed : platform::ListFonts(family)) {
    if (!filesSeen.insert({listed.hostPath, listed.index}).second) continue;
    const std::shared_ptr<const DescribedFace> face = Described(listed);
    if (!face) continue;
    for (const Entry& entry : face->entries) {
      const BYTE charSet = entry.font.elfLogFont.lfCharSet;
      if (asked.lfCharSet != DEFAULT_CHARSET && asked.lfCharSet != charSet) continue;
      // Without a face name each family is listed once per set.
      if (family.empty() && !familiesSeen.insert({face->family, charSet}).second) continue;
      result = emit(entry);
      // Zero from the callback ends the whole walk, not just this face.
      if (result == 0) return 0;
    }
  }
  return result;
}

// `size` is in bytes and includes the terminator, so at most size - 1 bytes of the converted name
// are kept.
void NarrowName(BYTE* out, size_t size, const WCHAR* name) {
  const std::string text = platform::AnsiFromUtf16(name);
  const size_t count = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), count);
  out[count] = 0;
}

}  // namespace

int EnumFontFamiliesExW(HDC hdc, LOGFONTW* font, FONTENUMPROCW callback, LPARAM value, DWORD flags) {
  if (font == nullptr || callback == nullptr || flags != 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Enumerate(hdc, *font, [&](const Entry& entry) {
    // The LOGFONT and TEXTMETRIC are the first members of the larger records, so a callback can
    // cast the pointers back to reach the full name, style and signature. They point into the
    // cached entry, which the walk keeps alive during the call.
    return callback(&entry.font.elfLogFont, &entry.metrics.ntmTm.tm, entry.type, value);
  });
}

int EnumFontFamiliesExA(HDC hdc, LOGFONTA* font, FONTENUMPROCA callback, LPARAM value, DWORD flags) {
  if (font == nullptr || callback == nullptr || flags != 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  LOGFONTW asked{};
  std::memcpy(&asked, font, kLogFontNumericBytes);
  // The extra zero ends a name that fills the whole field.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  CopyName(asked.lfFaceName, LF_FACESIZE, platform::Utf16FromAnsi(face));
  return Enumerate(hdc, asked, [&](const Entry& entry) {
    // Built anew for each entry and gone when the lambda returns, so a callback must copy what it
    // wants to keep.
    ENUMLOGFONTEXA narrow{};
    std::memcpy(&narrow.elfLogFont, &entry.font.elfLogFont, kLogFontNumericBytes);
    NarrowName(reinterpret_cast<BYTE*>(narrow.elfLogFont.lfFaceName), LF_FACESIZE, entry.font.elfLogFont.lfFaceName);
    NarrowName(narrow.elfFullName, LF_FULLFACESIZE, entry.font.elfFullName);
    NarrowName(narrow.elfStyle, LF_FACESIZE, entry.font.elfStyle);
    NarrowName(narrow.elfScript, LF_FACESIZE, entry.font.elfScript);
    NEWTEXTMETRICEXA metrics{};
    // The character fields of TEXTMETRIC differ in width between the forms, so the members after
    // it lie at other offsets and are copied one by one.
    platform::NarrowTextMetrics(entry.metrics.ntmTm.tm, &metrics.ntmTm.tm);
    metrics.ntmTm.ntmFlags = entry.metrics.ntmTm.ntmFlags;
    metrics.ntmTm.ntmSizeEM = entry.metrics.ntmTm.ntmSizeEM;
    metrics.ntmTm.ntmCellHeight = entry.metrics.ntmTm.ntmCellHeight;
    metrics.ntmTm.ntmAvgWidth = entry.metrics.ntmTm.ntmAvgWidth;
    metrics.ntmFontSig = entry.metrics.ntmFontSig;
    return callback(&narrow.elfLogFont, &metrics.ntmTm.tm, entry.type, value);
  });
}
