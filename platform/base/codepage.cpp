/*
 * Converts text between byte code pages, UTF-8 and UTF-16, and builds the Win32 case mapping,
 * character stepping and string calls on that. A page's tables are filled through iconv when the
 * page is first asked for, then shared by all threads; UTF-8 has no table, and a null table
 * pointer selects its path. The public conversions check their arguments, resolve the page through
 * the machine profile and run a decoding or encoding loop into a Sink, which counts or writes. The
 * std::string helpers run the conversion twice, first for the size and then for the text.
 */
#include "platform/base/codepage.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/base/collation.h"
#include "platform/base/error.h"
#include "platform/base/internal/unicode_data.h"
#include "platform/base/machine.h"

namespace {

// Also the mark for an undefined pair in the tables, so it must not be given a code itself.
constexpr char16_t kReplacement = 0xFFFD;
// No real code can equal this value, because 0xFF is not a lead byte of any page in IsLeadIn.
constexpr uint16_t kNoCode = 0xFFFF;  // in the reverse table: no byte form

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One code page as tables: bytes to UTF-16 and UTF-16 to bytes. A double-byte
// code is stored as lead * 256 + trail; single bytes as themselves.
struct CodePageTable {
  UINT id = 0;
  bool dbcs = false;
  std::array<bool, 256> lead{};
  std::array<char16_t, 256> single{};
  std::vector<char16_t> pairs;    // 65536 entries when dbcs; kReplacement = undefined
  std::vector<uint16_t> reverse;  // 65536 entries; kNoCode = not in the code page
  // Case maps for single bytes. A lead byte maps to itself.
  std::array<BYTE, 256> upper{}, lower{};
  // Codes of the best-fit characters, built on first need (65536 entries;
  // kNoCode = none).
  mutable std::once_flag bestFitOnce;
  // Mutable because tables are handed out as const; it is written only under `bestFitOnce`.
  mutable std::vector<uint16_t> bestFit;
};

// The double-byte code pages and the lead-byte ranges Windows gives them.
bool IsLeadIn(UINT cp, unsigned b) {
  switch (cp) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

std::string IconvName(UINT cp) {
  switch (cp) {
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    case 28592:
      return "ISO-8859-2";
    default:
      return "CP" + std::to_string(cp);
  }
}

// Converts `in` (bytes of the code page) with iconv; one UTF-16 unit or none.
bool IconvOne(iconv_t cd, const char* in, size_t inSize, char16_t* out) {
  // Puts the descriptor back in its initial state, so that a failed character before this one
  // leaves nothing behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[8];
  char* inPtr = const_cast<char*>(in);
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  // Input left over means the bytes were not one complete character.
  if (iconv(cd, &inPtr, &inSize, &outPtr, &outLeft) == static_cast<size_t>(-1) || inSize != 0) return false;
  if (sizeof buffer - outLeft != 2) return false;  // nothing, or beyond the BMP
  *out = static_cast<char16_t>(static_cast<BYTE>(buffer[0]) | (static_cast<BYTE>(buffer[1]) << 8));
  return true;
}

// Needs `lead`, `single` and `reverse` to be complete. A byte changes only if the mapped character
// is itself a single byte of the page. In 1252, 0xFF (U+00FF) has the capital U+0178 and maps to
// 0x9F, while 0xB5 has a capital the page lacks and stays as it is.
void BuildCaseMaps(CodePageTable& t) {
  for (unsigned b = 0; b < 256; ++b) {
    t.upper[b] = t.lower[b] = static_cast<BYTE>(b);
    if (t.lead[b]) continue;
    const char16_t u = platform::UpperCaseUnit(t.single[b]);
    const char16_t l = platform::LowerCaseUnit(t.single[b]);
    if (t.reverse[u] != kNoCode && t.reverse[u] < 256) t.upper[b] = static_cast<BYTE>(t.reverse[u]);
    if (t.reverse[l] != kNoCode && t.reverse[l] < 256) t.lower[b] = static_cast<BYTE>(t.reverse[l]);
  }
}

std::unique_ptr<CodePageTable> BuildTable(UINT cp) {
  // Naming the byte order keeps iconv from putting a byte order mark first, which the two-byte
  // check in IconvOne relies on.
  iconv_t toUnicode = iconv_open("UTF-16LE", IconvName(cp).c_str());
  if (toUnicode == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto t = std::make_unique<CodePageTable>();
  t->id = cp;
  t->reverse.assign(65536, kNoCode);
  for (unsigned b = 0; b < 256; ++b) {
    t->lead[b] = IsLeadIn(cp, b);
    t->dbcs = t->dbcs || t->lead[b];
    const char byte = static_cast<char>(b);
    char16_t u;
    // Bytes a single-byte page leaves undefined keep their value, as in
    // Windows' own tables (0x81 of code page 1252 is U+0081).
    t->single[b] = t->lead[b] ? kReplacement : IconvOne(toUnicode, &byte, 1, &u) ? u : static_cast<char16_t>(b);
  }
  if (t->dbcs) {
    t->pairs.assign(65536, kReplacement);
    for (unsigned lead = 0; lead < 256; ++lead) {
      if (!t->lead[lead]) continue;
      // Trail bytes below 0x40 are not tried, so such pairs stay undefined.
      for (unsigned trail = 0x40; trail < 256; ++trail) {
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t u;
        if (IconvOne(toUnicode, bytes, 2, &u)) t->pairs[lead * 256 + trail] = u;
      }
    }
  }
  iconv_close(toUnicode);
  // Reverse: the first code that gives a character wins, single bytes first,
  // so that duplicates in a double-byte page map back to their lowest code.
  for (unsigned b = 256; b-- > 0;)
    if (!t->lead[b]) t->reverse[t->single[b]] = static_cast<uint16_t>(b);
  // Counting down lets the lowest code overwrite higher ones. The floor of 0x8000 loses nothing,
  // since the lowest lead byte is 0x81 and its codes start at 0x8100. For a single-byte page the
  // loop changes nothing.
  for (unsigned code = 65536; code-- > 0x8000;) {
    const char16_t u = t->dbcs ? t->pairs[code] : kReplacement;
    // A character that already has a single-byte code keeps it; only an empty entry or another
    // double-byte code is replaced.
    if (u != kReplacement && (t->reverse[u] == kNoCode || t->reverse[u] >= 256))
      t->reverse[u] = static_cast<uint16_t>(code);
  }
  // The replacement character marks missing entries, so encoding it must go the way of any
  // character the page lacks.
  t->reverse[kReplacement] = kNoCode;
  BuildCaseMaps(*t);
  return t;
}

// One character encoded by the host's converter: its code in the table, or
// false when the converter has none that the table knows as a character.
bool IconvEncodeOne(iconv_t cd, const CodePageTable& t, char16_t c, uint16_t* code) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Low byte first, to match the "UTF-16LE" the descriptor was opened with.
  char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
  const size_t n = sizeof out - outLeft;
  const BYTE first = static_cast<BYTE>(out[0]);
  if (n == 1 && !t.lead[first] && first != '?') {
    *code = first;
    return true;
  }
  // The pair must also decode through this table, or the text could not be read back with it.
  // `code` may have been written even when the answer is false.
  if (n == 2 && t.lead[first]) {
    *code = static_cast<uint16_t>(first * 256 + static_cast<BYTE>(out[1]));
    return t.pairs[*code] != kReplacement;
  }
  return false;
}

// See codepage.h for the order in which best fits are looked for.
void BuildBestFit(const CodePageTable& t) {
  std::vector<uint16_t> fit(65536, kNoCode);
  iconv_t fromUnicode = iconv_open(IconvName(t.id).c_str(), "UTF-16LE");
  if (fromUnicode != reinterpret_cast<iconv_t>(-1)) {
    // Only characters without an exact code are tried. ASCII is left out, as are surrogates, which
    // are no characters on their own.
    for (unsigned c = 0x80; c < 0x10000; ++c) {
      uint16_t code;
      if (t.reverse[c] == kNoCode && !IsSurrogate(c) && IconvEncodeOne(fromUnicode, t, static_cast<char16_t>(c), &code))
        fit[c] = code;
    }
    iconv_close(fromUnicode);
  }
  // This pass fills only what the converter left empty, and prefers the exact fold to the base
  // character.
  platform::unicode::Fold fold;
  for (unsigned c = 0x80; c < 0x10000; ++c) {
    if (t.reverse[c] != kNoCode || fit[c] != kNoCode || !platform::unicode::FindFold(static_cast<char16_t>(c), &fold))
      continue;
    if (fold.exact && t.reverse[fold.exact] != kNoCode)
      fit[c] = t.reverse[fold.exact];
    else if (fold.base && t.reverse[fold.base] != kNoCode)
      fit[c] = t.reverse[fold.base];
  }
  // A character of the code page that is a form of one the page lacks
  // stands for it (MICRO SIGN for GREEK SMALL LETTER MU).
  for (unsigned c = 0x80; c < 0x10000; ++c) {
    const uint16_t code = t.reverse[c];
    if (code == kNoCode || !platform::unicode::FindFold(static_cast<char16_t>(c), &fold) || !fold.exact) continue;
    // Both tests keep earlier results. As `c` rises, the lowest character that folds to the
    // missing one supplies its code.
    if (t.reverse[fold.exact] == kNoCode && fit[fold.exact] == kNoCode) fit[fold.exact] = code;
  }
  t.bestFit = std::move(fit);
}

uint16_t BestFitCode(const CodePageTable& t, char16_t c) {
  // Threads share the table, so call_once lets one of them build the fits while others that need
  // them wait. A page that never meets a missing character never pays for the build.
  std::call_once(t.bestFitOnce, BuildBestFit, std::cref(t));
  return t.bestFit[c];
}

// The profile is read on each call, so a change of machine takes effect at the next conversion.
UINT ResolveCodePage(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return platform::Machine().ansiCodePage;
    case CP_OEMCP:
      return platform::Machine().oemCodePage;
    case CP_MACCP:
      return 10000;
    default:
      return cp;
  }
}

// Tables are built once per code page and never change, so readers need no
// lock once they hold the pointer.
const CodePageTable* TableFor(UINT cp) {
  cp = ResolveCodePage(cp);
  // Each thread remembers its last table and skips the lock when the page is the same. The
  // comparison uses the resolved number, so a changed ANSI page is noticed. Tables are never
  // removed, which keeps the pointer valid.
  thread_local const CodePageTable* last = nullptr;
  if (last && last->id == cp) return last;
  static std::mutex mutex;
  static std::map<UINT, std::unique_ptr<CodePageTable>>* tables = new std::map<UINT, std::unique_ptr<CodePageTable>>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = tables->find(cp);
  // The table is built under the lock, so threads asking at the same time cannot build it twice. A
  // page that iconv does not know is stored as null and not tried again.
  if (it == tables->end()) it = tables->emplace(cp, BuildTable(cp)).first;
  // A null is not remembered, because the check above reads `last->id`.
  if (it->second) last = it->second.get();
  return it->second.get();
}

// Decoding and encoding write through a sink that counts when there is no
// buffer and refuses when the buffer is full.
template <class T>
struct Sink {
  T* out;
  int size;  // 0: count only
  int used = 0;
  bool full = false;
  bool Put(T value) { return PutMany(&value, 1); }
  // Puts all `n` values or none, so a surrogate pair or a double-byte character is never split at
  // the end of a buffer. With size 3 and 2 used, a pair is refused and `used` stays 2.
  bool PutMany(const T* values, int n) {
    if (size != 0 && size - used < n) {
      full = true;
      return false;
    }
    if (size != 0)
      for (int i = 0; i < n; ++i) out[used + i] = values[i];
    used += n;
    return true;
  }
};

// Decodes one UTF-8 sequence; returns the code point or kReplacement and
// advances `i` past what was consumed.
uint32_t DecodeUtf8(const BYTE* s, size_t n, size_t& i, bool& invalid) {
  const BYTE b = s[i];
  // The lead byte tells how many continuation bytes follow; -1 stands for a stray continuation
  // byte or a value of 0xF8 and above. For E2 82 AC there are 2, and the value grows from 0x2 to
  // 0x82 to 0x20AC.
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
  // A sequence cut off by the end of the input uses up its lead byte only, so the bytes after it
  // are decoded, and replaced, on their own.
  if (extra < 0 || n - i - 1 < static_cast<size_t>(extra)) {
    ++i;
    invalid = true;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) {
      // The offending byte is not consumed, as it may start a character: E2 82 41 gives one
      // replacement character and then "A".
      i += k;
      invalid = true;
      return kReplacement;
    }
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  // The smallest value each length may carry. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong; the whole sequence is consumed first.
  static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  i += extra + 1;
  if (c < minimum[extra] || c > 0x10FFFF || IsSurrogate(c)) {
    invalid = true;
    return kReplacement;
  }
  return c;
}

// A value beyond the BMP becomes a surrogate pair. For U+1F600 the offset is 0xF600: its upper
// bits, 0x3D, give D83D and its low ten bits, 0x200, give DE00.
bool PutCodePoint(Sink<WCHAR>& sink, uint32_t c) {
  if (c < 0x10000) return sink.Put(static_cast<WCHAR>(c));
  const WCHAR pair[2] = {static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10)),
                         static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF))};
  return sink.PutMany(pair, 2);
}

// The input must be at most 0x10FFFF and no surrogate, which EncodeUnits sees to. U+20AC becomes
// E2 82 AC.
bool PutUtf8(Sink<char>& sink, uint32_t c) {
  char bytes[4];
  int n;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  return sink.PutMany(bytes, n);
}

// Returns false when the sink is full; sets `invalid` on a malformed input.
bool DecodeBytes(const CodePageTable* t, const BYTE* s, size_t n, Sink<WCHAR>& sink, bool& invalid) {
  for (size_t i = 0; i < n;) {
    if (!t) {
      if (!PutCodePoint(sink, DecodeUtf8(s, n, i, invalid))) return false;
      continue;
    }
    const BYTE b = s[i];
    char16_t u;
    if (t->lead[b]) {
      // A lead byte at the end or before a NUL is consumed alone, so the NUL is still decoded and
      // ends the text.
      if (i + 1 < n && s[i + 1] != 0) {
        u = t->pairs[b * 256 + s[i + 1]];
        i += 2;
      } else {
        u = kReplacement;
        ++i;
      }
      // Bad input is only noted, and decoding goes on; the caller decides from its flags whether
      // that is an error.
      if (u == kReplacement) invalid = true;
    } else {
      u = t->single[b];
      ++i;
    }
    if (!sink.Put(u)) return false;
  }
  return true;
}

// How WideCharToMultiByte treats what the code page lacks.
struct EncodeOptions {
  // Not owned: the bytes must outlive the options.
  const char* defaultBytes = nullptr;  // the default character: 1 or 2 bytes
  int defaultLength = 0;
  bool bestFit = true;
  DWORD composite = 0;  // 0, or WC_SEPCHARS, WC_DISCARDNS or WC_DEFAULTCHAR with WC_COMPOSITECHECK
};

// One character of the code page; false when the sink is full.
bool PutCode(Sink<char>& sink, uint16_t code) {
  // Codes below 256 are single bytes. A double-byte code holds its lead byte in the upper half, so
  // 0x82A0 is written as 82 A0.
  if (code < 256) return sink.Put(static_cast<char>(code));
  const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return sink.PutMany(pair, 2);
}

bool PutDefault(Sink<char>& sink, const EncodeOptions& options, bool& usedDefault) {
  usedDefault = true;
  return sink.PutMany(options.defaultBytes, options.defaultLength);
}

// Puts the character (beyond the BMP: none of the code page's).
bool PutEncoded(const CodePageTable& t, Sink<char>& sink, uint32_t c, const EncodeOptions& options, bool& usedDefault) {
  // The exact code comes first and a best fit only stands in for a missing one; the default
  // character is the last resort. Characters beyond the BMP go straight to the default, since both
  // tables have only 65536 entries.
  uint16_t code = c < 0x10000 ? t.reverse[c] : kNoCode;
  if (code == kNoCode && options.bestFit && c < 0x10000) code = BestFitCode(t, static_cast<char16_t>(c));
  return code == kNoCode ? PutDefault(sink, options, usedDefault) : PutCode(sink, code);
}

// WC_COMPOSITECHECK: composes s[i] with the marks after it while the code
// page has the result; then the marks left over are converted as the
// options say. Advances `i` to the last unit used.
bool EncodeComposite(const CodePageTable& t, const WCHAR* s, size_t n, size_t& i, Sink<char>& sink,
                     const EncodeOptions& options, bool& usedDefault) {
  char16_t c = s[i];
  // With code page 1252, "e" and U+0301 compose to U+00E9, which the page has, and the mark is
  // used up. Composition stops at the first result the page lacks, leaving `c` as the last one it
  // can write.
  while (i + 1 < n && platform::unicode::IsCombiningMark(s[i + 1])) {
    const char16_t composed = platform::unicode::Compose(c, s[i + 1]);
    if (!composed || t.reverse[composed] == kNoCode) break;
    c = composed;
    ++i;
  }
  const bool leftOver = i + 1 < n && platform::unicode::IsCombiningMark(s[i + 1]);
  // One default character replaces the base and all its marks.
  if (leftOver && options.composite == WC_DEFAULTCHAR) {
    while (i + 1 < n && platform::unicode::IsCombiningMark(s[i + 1])) ++i;
    return PutDefault(sink, options, usedDefault);
  }
  // With WC_SEPCHARS the remaining marks are not consumed here, so EncodeUnits meets them next and
  // converts each one by itself.
  if (!PutEncoded(t, sink, c, options, usedDefault)) return false;
  if (leftOver && options.composite == WC_DISCARDNS) {
    while (i + 1 < n && platform::unicode::IsCombiningMark(s[i + 1])) ++i;
  }
  return true;
}

bool EncodeUnits(const CodePageTable* t, const WCHAR* s, size_t n, Sink<char>& sink, const EncodeOptions& options,
                 bool& usedDefault, bool& invalid) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (IsSurrogate(c)) {
      // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600. The extra step of `i` skips the second half.
      if (c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        // A lone half is noted as invalid and goes on as U+FFFD, so each one still produces
        // output.
        invalid = true;
        c = kReplacement;
      }
    }
    bool ok;
    if (!t)
      ok = PutUtf8(sink, c);
    else if (options.composite && c < 0x10000 && !platform::unicode::IsCombiningMark(static_cast<char16_t>(c)))
      ok = EncodeComposite(*t, s, n, i, sink, options, usedDefault);
    else
      ok = PutEncoded(*t, sink, c, options, usedDefault);
    if (!ok) return false;
  }
  return true;
}

template <class T>
size_t LengthOf(const T* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Character classes and case come from this fixed locale, so they do not depend on the one the
// process has set.
locale_t Utf8Locale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

// Win32 case calls accept a character in place of a pointer when the bits above the low 16 are
// zero. Null falls in this range too and comes back as null.
bool IsSingleCharArgument(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

}  // namespace

namespace {

bool ValidMultiByteFlags(UINT codePage, DWORD flags) {
  if (codePage == CP_UTF8) return (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) == 0;
  if (codePage == CP_UTF7 || codePage == CP_SYMBOL) return flags == 0;
  constexpr DWORD kKnown = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if (flags & ~kKnown) return false;
  // Asking for precomposed and composite characters at once is contradictory, so the two flags
  // together are refused.
  return (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) != (MB_PRECOMPOSED | MB_COMPOSITE);
}

bool ValidWideCharFlags(UINT codePage, DWORD flags) {
  if (codePage == CP_UTF8) return (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) == 0;
  if (codePage == CP_UTF7 || codePage == CP_SYMBOL) return flags == 0;
  constexpr DWORD kComposite = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR;
  if (flags & ~(kComposite | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS)) return false;
  const DWORD composite = flags & kComposite;
  if (composite == 0) return true;
  // The choices for composites need WC_COMPOSITECHECK and exclude each other; a value with one bit
  // set has no bits in common with itself minus one.
  return (flags & WC_COMPOSITECHECK) && (composite & (composite - 1)) == 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest, int destSize) {
  // A length of 0 is an error, not an empty result, and -1 is the only negative length accepted.
  // Callers with possibly empty text must handle that case first.
  if (!source || sourceLength == 0 || sourceLength < -1 || destSize < 0 || (destSize > 0 && !dest))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  const UINT resolved = ResolveCodePage(codePage);
  // Flags are judged by the resolved page, so CP_ACP follows the rules of the page it stands for.
  if (!ValidMultiByteFlags(resolved, flags)) return platform::Fail(ERROR_INVALID_FLAGS);
  const bool utf8 = resolved == CP_UTF8;
  const CodePageTable* table = utf8 ? nullptr : TableFor(codePage);
  if (!utf8 && !table) return platform::Fail(ERROR_INVALID_PARAMETER);
  // With -1 the NUL is converted as well, and the returned count includes it.
  const size_t n = sourceLength == -1 ? LengthOf(source) + 1 : static_cast<size_t>(sourceLength);
  Sink<WCHAR> sink{dest, destSize};
  bool invalid = false;
  // When the buffer is too small, it already holds the characters that fitted.
  if (!DecodeBytes(table, reinterpret_cast<const BYTE*>(source), n, sink, invalid))
    return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return platform::Fail(ERROR_NO_UNICODE_TRANSLATION);
  return sink.used;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR dest, int destSize,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!source || sourceLength == 0 || sourceLength < -1 || destSize < 0 || (destSize > 0 && !dest))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  const UINT resolved = ResolveCodePage(codePage);
  if (!ValidWideCharFlags(resolved, flags)) return platform::Fail(ERROR_INVALID_FLAGS);
  const bool utf8 = resolved == CP_UTF8;
  // UTF-8 can express every character, so arguments about a default character are refused.
  if (utf8 && (defaultChar || usedDefaultChar)) return platform::Fail(ERROR_INVALID_PARAMETER);
  const CodePageTable* table = utf8 ? nullptr : TableFor(codePage);
  if (!utf8 && !table) return platform::Fail(ERROR_INVALID_PARAMETER);
  const size_t n = sourceLength == -1 ? LengthOf(source) + 1 : static_cast<size_t>(sourceLength);
  // The default character is one character of the code page: one byte, or
  // two when it starts with a lead byte.
  char defaultBytes[2] = {'?', 0};
  EncodeOptions options;
  options.defaultBytes = defaultBytes;
  options.defaultLength = 1;
  if (defaultChar && defaultChar[0]) {
    defaultBytes[0] = defaultChar[0];
    // A lead byte with nothing after it stays a one-byte default, so the NUL is not taken for a
    // trail byte.
    if (table && table->lead[static_cast<BYTE>(defaultChar[0])] && defaultChar[1]) {
      defaultBytes[1] = defaultChar[1];
      options.defaultLength = 2;
    }
  }
  options.bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
  if (flags & WC_COMPOSITECHECK) {
    options.composite = flags & (WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR);
    // WC_COMPOSITECHECK alone means that marks which do not compose are converted separately.
    if (!options.composite) options.composite = WC_SEPCHARS;
  }
  Sink<char> sink{dest, destSize};
  bool usedDefault = false, invalid = false;
  if (!EncodeUnits(table, source, n, sink, options, usedDefault, invalid))
    return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  if (invalid && (flags & WC_ERR_INVALID_CHARS)) return platform::Fail(ERROR_NO_UNICODE_TRANSLATION);
  // Written only on success; after a failure the caller's flag keeps its old value.
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  return sink.used;
}

UINT GetACP() { return platform::Machine().ansiCodePage; }
UINT GetOEMCP() { return platform::Machine().oemCodePage; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
  const CodePageTable* t = TableFor(codePage);
  // An unknown page has no table and so no lead bytes.
  return t && t->lead[byte];
}
BOOL IsDBCSLeadByte(BYTE byte) { return IsDBCSLeadByteEx(CP_ACP, byte); }

LPSTR CharNextExA(WORD codePage, LPCSTR current, DWORD) {
  if (!current || *current == 0) return const_cast<LPSTR>(current);
  // A lead byte right before the NUL counts as one byte, so a walk cannot step over the end of the
  // text.
  if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(current[0])) && current[1] != 0)
    return const_cast<LPSTR>(current + 2);
  return const_cast<LPSTR>(current + 1);
}
LPSTR CharNextA(LPCSTR current) { return CharNextExA(CP_ACP, current, 0); }

// Only a walk from the start knows whether the byte before `current` is a
// trail byte, so that is what Windows does and what this does.
LPSTR CharPrevExA(WORD codePage, LPCSTR start, LPCSTR current, DWORD) {
  if (!start || !current || current <= start) return const_cast<LPSTR>(start);
  LPCSTR p = start;
  for (;;) {
    LPCSTR next = CharNextExA(codePage, p, 0);
    // In page 932, with 82 A0 41 and `current` at 41, the first step reaches `current`, so the
    // start is returned rather than the trail byte A0. If a NUL comes before `current`, the step
    // stands still and the walk ends there.
    if (next >= current || next == p) return const_cast<LPSTR>(p);
    p = next;
  }
}
LPSTR CharPrevA(LPCSTR start, LPCSTR current) { return CharPrevExA(CP_ACP, start, current, 0); }

LPWSTR CharNextW(LPCWSTR current) {
  if (!current || *current == 0) return const_cast<LPWSTR>(current);
  // Steps one UTF-16 unit, so the two halves of a surrogate pair are visited separately.
  return const_cast<LPWSTR>(current + 1);
}
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current) {
  if (!start || !current || current <= start) return const_cast<LPWSTR>(start);
  return const_cast<LPWSTR>(current - 1);
}

namespace {

DWORD MapBytes(LPSTR text, DWORD length, bool upper) {
  const CodePageTable* t = TableFor(CP_ACP);
  if (!t || !text) return 0;
  for (DWORD i = 0; i < length; ++i) {
    const BYTE b = static_cast<BYTE>(text[i]);
    // Trail bytes are skipped because some have the values of ASCII letters, and changing their
    // case would make another character. A lead byte that ends the range maps to itself.
    if (t->lead[b] && i + 1 < length) {
      ++i;
      continue;
    }
    text[i] = static_cast<char>(upper ? t->upper[b] : t->lower[b]);
  }
  return length;
}

// Each unit is mapped to one unit, so the length cannot change. NULs inside the range do not stop
// it.
DWORD MapUnits(LPWSTR text, DWORD length, bool upper) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i)
    text[i] = upper ? platform::UpperCaseUnit(text[i]) : platform::LowerCaseUnit(text[i]);
  return length;
}

LPSTR MapTextA(LPSTR text, bool upper) {
  if (IsSingleCharArgument(text)) {
    char c = static_cast<char>(reinterpret_cast<uintptr_t>(text) & 0xFF);
    MapBytes(&c, 1, upper);
    // The cast through BYTE keeps a character of 0x80 or above from being sign-extended into the
    // upper bits of the pointer.
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<BYTE>(c)));
  }
  MapBytes(text, static_cast<DWORD>(LengthOf(text)), upper);
  return text;
}

LPWSTR MapTextW(LPWSTR text, bool upper) {
  if (IsSingleCharArgument(text)) {
    const WCHAR c = static_cast<WCHAR>(reinterpret_cast<uintptr_t>(text) & 0xFFFF);
    const WCHAR mapped = upper ? platform::UpperCaseUnit(c) : platform::LowerCaseUnit(c);
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(mapped));
  }
  MapUnits(text, static_cast<DWORD>(LengthOf(text)), upper);
  return text;
}

// A lead byte gives U+FFFD, as it is no character alone. Without a table the byte value itself is
// used.
WCHAR UnitOfAnsiChar(CHAR c) {
  const CodePageTable* t = TableFor(CP_ACP);
  return t ? t->single[static_cast<BYTE>(c)] : static_cast<WCHAR>(static_cast<BYTE>(c));
}

}  // namespace

LPSTR CharUpperA(LPSTR text) { return MapTextA(text, true); }
LPSTR CharLowerA(LPSTR text) { return MapTextA(text, false); }
LPWSTR CharUpperW(LPWSTR text) { return MapTextW(text, true); }
LPWSTR CharLowerW(LPWSTR text) { return MapTextW(text, false); }
// The buffer forms go by the count and need no terminating NUL.
DWORD CharUpperBuffA(LPSTR text, DWORD length) { return MapBytes(text, length, true); }
DWORD CharLowerBuffA(LPSTR text, DWORD length) { return MapBytes(text, length, false); }
DWORD CharUpperBuffW(LPWSTR text, DWORD length) { return MapUnits(text, length, true); }
DWORD CharLowerBuffW(LPWSTR text, DWORD length) { return MapUnits(text, length, false); }

BOOL IsCharAlphaW(WCHAR c) { return iswalpha_l(c, Utf8Locale()) != 0; }
BOOL IsCharAlphaNumericW(WCHAR c) { return iswalnum_l(c, Utf8Locale()) != 0; }
BOOL IsCharUpperW(WCHAR c) { return iswupper_l(c, Utf8Locale()) != 0; }
BOOL IsCharLowerW(WCHAR c) { return iswlower_l(c, Utf8Locale()) != 0; }
BOOL IsCharAlphaA(CHAR c) { return IsCharAlphaW(UnitOfAnsiChar(c)); }
BOOL IsCharAlphaNumericA(CHAR c) { return IsCharAlphaNumericW(UnitOfAnsiChar(c)); }
BOOL IsCharUpperA(CHAR c) { return IsCharUpperW(UnitOfAnsiChar(c)); }
BOOL IsCharLowerA(CHAR c) { return IsCharLowerW(UnitOfAnsiChar(c)); }

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(LengthOf(text)) : 0; }
int lstrlenW(LPCWSTR text) { return text ? static_cast<int>(LengthOf(text)) : 0; }

namespace {
template <class T>
int CompareOrdinal(const T* a, const T* b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  using U = std::make_unsigned_t<T>;
  for (;; ++a, ++b) {
    if (*a != *b) return static_cast<U>(*a) < static_cast<U>(*b) ? -1 : 1;
    if (*a == 0) return 0;
  }
}
template <class T>
T* CopyN(T* dest, const T* source, int size) {
  // `size` counts the NUL: "abcdef" with size 4 leaves "abc". A null source gives an empty text,
  // and a size of 0 or less writes nothing.
  if (!dest || size <= 0) return dest;
  int i = 0;
  for (; i < size - 1 && source && source[i]; ++i) dest[i] = source[i];
  dest[i] = 0;
  return dest;
}
}  // namespace

namespace {
// lstrcmp and lstrcmpi: the word sort; a null string before any other.
int CompareSortedOrNull(const std::u16string* a, const std::u16string* b, DWORD flags) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  const int r = platform::CompareSorted(*a, *b, flags);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
int CompareWide(LPCWSTR a, LPCWSTR b, DWORD flags) {
  // The copies cannot tell null from empty, so the pointers are tested again below to pass that
  // difference on.
  const std::u16string x = a ? a : u"", y = b ? b : u"";
  return CompareSortedOrNull(a ? &x : nullptr, b ? &y : nullptr, flags);
}
int CompareAnsi(LPCSTR a, LPCSTR b, DWORD flags) {
  // Both texts are turned into UTF-16 first, so the ANSI and wide comparisons share one sort
  // order.
  const std::u16string x = a ? platform::Utf16FromAnsi(a) : u"", y = b ? platform::Utf16FromAnsi(b) : u"";
  return CompareSortedOrNull(a ? &x : nullptr, b ? &y : nullptr, flags);
}
}  // namespace

int lstrcmpA(LPCSTR a, LPCSTR b) { return CompareAnsi(a, b, 0); }
int lstrcmpW(LPCWSTR a, LPCWSTR b) { return CompareWide(a, b, 0); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return CompareAnsi(a, b, NORM_IGNORECASE); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareWide(a, b, NORM_IGNORECASE); }
// As in the other unbounded copies here, the caller must provide room for the text and its NUL; a
// null on either side copies nothing and gives null.
LPSTR lstrcpyA(LPSTR dest, LPCSTR source) { return dest && source ? std::strcpy(dest, source) : nullptr; }
LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR source) {
  if (!dest || !source) return nullptr;
  size_t i = 0;
  while ((dest[i] = source[i]) != 0) ++i;
  return dest;
}
LPSTR lstrcpynA(LPSTR dest, LPCSTR source, int size) { return CopyN(dest, source, size); }
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR source, int size) { return CopyN(dest, source, size); }
LPSTR lstrcatA(LPSTR dest, LPCSTR source) { return dest && source ? std::strcat(dest, source) : nullptr; }
LPWSTR lstrcatW(LPWSTR dest, LPCWSTR source) {
  if (!dest || !source) return nullptr;
  lstrcpyW(dest + LengthOf(dest), source);
  return dest;
}

namespace platform {

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no UTF-8 sequence gives more units than it has bytes.
  out.reserve(utf8.size());
  const BYTE* s = reinterpret_cast<const BYTE*>(utf8.data());
  bool invalid = false;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t c = DecodeUtf8(s, utf8.size(), i, invalid);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  // Returning here matters: a Sink of size 0 counts instead of writing, so the second pass below
  // needs a size above 0.
  if (utf16.empty()) return out;
  Sink<char> counter{nullptr, 0};
  bool usedDefault = false, invalid = false;
  const EncodeOptions utf8;
  EncodeUnits(nullptr, utf16.data(), utf16.size(), counter, utf8, usedDefault, invalid);
  out.resize(counter.used);
  Sink<char> sink{out.data(), counter.used};
  EncodeUnits(nullptr, utf16.data(), utf16.size(), sink, utf8, usedDefault, invalid);
  return out;
}

std::u16string Utf16FromAnsi(std::string_view ansi, UINT codePage) {
  // The conversion call refuses a length of 0, so empty text is answered here. If the call fails,
  // the count is 0 and the result is empty as well.
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string out(n > 0 ? n : 0, u'\0');
  // Sized by the call above: the conversion fits.
  if (n > 0) (void)MultiByteToWideChar(codePage, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

std::string AnsiFromUtf16(std::u16string_view utf16, UINT codePage) {
  if (utf16.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  // Sized by the call above: the conversion fits.
  if (n > 0)
    (void)WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                              nullptr);
  return out;
}

// Both directions go through UTF-16, so characters the target page lacks are treated as in
// AnsiFromUtf16.
std::string Utf8FromAnsi(std::string_view ansi, UINT codePage) { return Utf8FromUtf16(Utf16FromAnsi(ansi, codePage)); }
std::string AnsiFromUtf8(std::string_view utf8, UINT codePage) { return AnsiFromUtf16(Utf16FromUtf8(utf8), codePage); }

WCHAR UpperCaseUnit(WCHAR c) {
  // ASCII is mapped without asking the locale.
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c;
  if (IsSurrogate(c)) return c;
  const wint_t u = towupper_l(c, Utf8Locale());
  // A capital beyond the BMP would not fit in one unit, so the character is then left alone.
  return u < 0x10000 ? static_cast<WCHAR>(u) : c;
}

WCHAR LowerCaseUnit(WCHAR c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c;
  if (IsSurrogate(c)) return c;
  const wint_t l = towlower_l(c, Utf8Locale());
  return l < 0x10000 ? static_cast<WCHAR>(l) : c;
}

// Compares the capitals' unit values, not the word sort that lstrcmpiW uses. When one text is the
// beginning of the other, the shorter comes first: "abc" against "ABCD" gives -1.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const WCHAR x = UpperCaseUnit(a[i]), y = UpperCaseUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace platform
