/*
 * Formats printf-style text in char or WCHAR for platform::FormatV and the wsprintf and wnsprintf
 * families. Format joins an Engine, which walks the format string, to a Sink, which stores what
 * fits and counts everything. For each '%' the Engine lets ParseSpec read the whole spec, asks
 * IsConversion whether it is supported, and only then takes arguments and writes the result; other
 * specs are copied out as they stand. Arguments are taken strictly in order (star width, star
 * precision, value), so one read with the wrong type would upset those after it. Wsprintf and
 * Wnsprintf turn the Sink's full length into their own return values.
 */
#include "platform/base/format.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace {

// Windows' wsprintf writes into a buffer it assumes to be this big.
constexpr size_t kWsprintfLimit = 1024;

// Collects the output: writes what fits (leaving room for the terminator) and
// counts everything, so that the caller learns the full length and a huge
// padding costs no time beyond the buffer.
template <class T>
class Sink {
 public:
  // One unit is held back for the terminator: a size of 8 leaves room for 7. A null buffer or size
  // 0 gives no room and no terminator, so such a run only measures.
  Sink(T* out, size_t size) : out_(out), room_(out && size ? size - 1 : 0), terminate_(out && size) {}

  // total_ is both the next write position and the full length. Once it reaches room_ nothing more
  // is stored, but counting goes on.
  void Put(T c) {
    if (total_ < room_) out_[total_] = c;
    ++total_;
  }
  void Fill(T c, size_t count) {
    // The loop stops at room_, while the count is added in one step. With room for 7, 5 already
    // written and 1000 to fill, 2 units are stored and total_ becomes 1005.
    for (size_t i = total_; i < room_ && i - total_ < count; ++i) out_[i] = c;
    total_ += count;
  }
  // `text` is of the output width, or ASCII (digits, signs, "(null)").
  template <class U>
  void Write(const U* text, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(static_cast<T>(text[i]));
  }
  // Returns the full length, -1 past INT_MAX.
  int Finish() {
    // The terminator goes right after the text, or into the last unit of the buffer when the text
    // was cut.
    if (terminate_) out_[total_ < room_ ? total_ : room_] = 0;
    return total_ > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(total_);
  }

 private:
  T* out_;
  size_t room_;
  bool terminate_;
  size_t total_ = 0;
};

// "ll" and "I64" both become LongLong. Long makes a text argument wide, but for integers it
// changes nothing: they are read as int, the size of a Windows long.
enum class SizePrefix { None, Short, Long, LongLong };

// A parsed spec, whose defaults stand for parts that were absent. Precision -1 (none) and 0
// differ: the value 0 prints as "0" with the first and as nothing with the second. For '*' only a
// mark is kept until TakeStars reads the argument.
struct Spec {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool widthFromArgument = false;
  bool precisionFromArgument = false;
  int width = 0;
  int precision = -1;  // none
  SizePrefix size = SizePrefix::None;
  char conversion = 0;  // 0: the format ended, or not an ASCII character
};

// Takes an unsigned value, so a negative char turns into a huge number and fails the test.
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

// Reads digits, saturating at the field limit so that no count overflows.
template <class T>
const T* ParseNumber(const T* p, int* value) {
  // Without any digit the result is 0, which is why "%.d" means precision 0. Beyond the limit the
  // value stops growing, but the remaining digits are still consumed and do not leak into the
  // output.
  long long v = 0;
  for (; IsDigit(static_cast<unsigned>(*p)); ++p) {
    if (v <= platform::kMaxFormatField) v = v * 10 + (*p - '0');
  }
  *value = static_cast<int>(v > platform::kMaxFormatField ? platform::kMaxFormatField : v);
  return p;
}

// Parses what follows a '%' up to and including the conversion character
// (or up to the terminator) without touching the arguments, so that a spec
// that turns out not to be a conversion has consumed none.
template <class T>
const T* ParseSpec(const T* p, bool allowFloat, Spec* spec) {
  // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" gives the zero
  // flag and width 8. Without allowFloat '+' and ' ' are not flags: '+' then lands in the
  // conversion position, is not supported, and "%+d" comes out as written.
  for (;; ++p) {
    const unsigned c = static_cast<unsigned>(*p);
    if (c == '-')
      spec->left = true;
    else if (c == '#')
      spec->alternate = true;
    else if (c == '0')
      spec->zero = true;
    else if (allowFloat && c == '+')
      spec->plus = true;
    else if (allowFloat && c == ' ')
      spec->space = true;
    else
      break;
  }
  if (*p == '*') {
    spec->widthFromArgument = true;
    ++p;
  } else {
    p = ParseNumber(p, &spec->width);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      spec->precisionFromArgument = true;
      ++p;
    } else {
      p = ParseNumber(p, &spec->precision);
    }
  }
  // Only a single 'h' is known. In "%hhd" the second one becomes the conversion character, which
  // is not supported, so the text is printed unchanged.
  if (*p == 'h') {
    spec->size = SizePrefix::Short;
    ++p;
  } else if (*p == 'l') {
    ++p;
    spec->size = SizePrefix::Long;
    if (*p == 'l') {
      spec->size = SizePrefix::LongLong;
      ++p;
    }
  } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    // The tests above stop at the first mismatch, so they do not read past the terminator. An 'I'
    // without "64" is left in place and becomes an unsupported conversion character.
    spec->size = SizePrefix::LongLong;
    p += 3;
  }
  // The terminator is not stepped over, because Run has to see it to stop. A format ending in '%',
  // such as "100%", thus prints that '%' as text.
  if (*p == 0) return p;
  const unsigned c = static_cast<unsigned>(*p);
  // Checked before narrowing: U+0164 would otherwise lose its high byte and be taken for 'd'
  // (0x64).
  spec->conversion = c < 0x80 ? static_cast<char>(c) : 0;
  return p + 1;
}

// Whether the conversion, with its size prefix, is one this engine performs.
bool IsConversion(const Spec& spec, bool allowFloat) {
  // Must accept only what Convert handles. Convert sends every letter it does not list to Float,
  // so a new letter added only here would read a double from the arguments.
  switch (spec.conversion) {
    case '%':
      return true;
    case 'c':
    case 'C':
    case 's':
    case 'S':
      return spec.size != SizePrefix::LongLong;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
      return true;
    case 'p':
      return spec.size == SizePrefix::None;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return allowFloat && (spec.size == SizePrefix::None || spec.size == SizePrefix::Long);
    default:
      return false;
  }
}

// Length of `text` up to `precision` units (all of it when negative), backed
// off so that the last character is not cut in two.
size_t BoundedLength(const char* text, int precision) {
  if (precision < 0) return std::char_traits<char>::length(text);
  const size_t limit = static_cast<size_t>(precision);
  size_t n = 0;
  while (n < limit && text[n] != 0) {
    // Lead bytes of every double-byte code page lie above 0x80, so ASCII
    // never pays for the code-page lookup.
    const BYTE b = static_cast<BYTE>(text[n]);
    // A lead byte directly before the terminator counts as a single byte; a step of 2 would jump
    // over the terminator and run on past the end.
    const size_t step = b >= 0x80 && IsDBCSLeadByte(b) && text[n + 1] != 0 ? 2 : 1;
    // A two-byte character that no longer fits is left out whole: precision 3 on two such
    // characters gives 2 bytes, not 3.
    if (limit - n < step) break;
    n += step;
  }
  return n;
}

// Here the characters not to be cut are surrogate pairs. Precision 1 on a pair gives length 0,
// while an unpaired surrogate counts as one unit.
size_t BoundedLength(const WCHAR* text, int precision) {
  if (precision < 0) return std::char_traits<WCHAR>::length(text);
  const size_t limit = static_cast<size_t>(precision);
  size_t n = 0;
  while (n < limit && text[n] != 0) {
    const bool pair = text[n] >= 0xD800 && text[n] <= 0xDBFF && text[n + 1] >= 0xDC00 && text[n + 1] <= 0xDFFF;
    const size_t step = pair ? 2 : 1;
    if (limit - n < step) break;
    n += step;
  }
  return n;
}

// The unnamed last parameter only selects the overload by the type wanted. Length 0 returns early
// because the Windows conversion call treats it as an error, and longer than INT_MAX because it
// takes an int.
std::u16string ConvertText(const char* text, size_t length, char16_t) {
  if (length == 0 || length > static_cast<size_t>(INT_MAX)) return {};
  const int n = static_cast<int>(length);
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
  std::u16string result(needed > 0 ? static_cast<size_t>(needed) : 0, u'\0');
  // Sized by the call above: the conversion fits.
  if (needed > 0) (void)MultiByteToWideChar(CP_ACP, 0, text, n, result.data(), needed);
  return result;
}

// The opposite direction, with the same limits. The size is asked for first because one UTF-16
// unit may need more than one byte.
std::string ConvertText(const WCHAR* text, size_t length, char) {
  if (length == 0 || length > static_cast<size_t>(INT_MAX)) return {};
  const int n = static_cast<int>(length);
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
  std::string result(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
  // Sized by the call above: the conversion fits.
  if (needed > 0) (void)WideCharToMultiByte(CP_ACP, 0, text, n, result.data(), needed, nullptr, nullptr);
  return result;
}

// Holds a pointer to the va_list rather than the list, so that each va_arg in a member function
// advances the same list for the next one.
template <class T>
class Engine {
 public:
  Engine(Sink<T>* sink, va_list* arguments, bool allowFloat)
      : sink_(sink), arguments_(arguments), allowFloat_(allowFloat) {}

  void Run(const T* format) {
    while (*format != 0) {
      if (*format != '%') {
        sink_->Put(*format++);
        continue;
      }
      Spec spec;
      const T* end = ParseSpec(format + 1, allowFloat_, &spec);
      if (IsConversion(spec, allowFloat_)) {
        TakeStars(&spec);
        Convert(spec);
      } else {
        // Writes from the '%' to the end of the spec: "%5q" appears as "%5q". Its arguments stay
        // untaken, so the next conversion still finds its own.
        sink_->Write(format, static_cast<size_t>(end - format));
      }
      format = end;
    }
  }

 private:
  static constexpr bool kWide = std::is_same_v<T, WCHAR>;

  // Width is read before precision, the order in which C callers pass them. A negative width means
  // left alignment with its absolute value, and a negative precision means none.
  void TakeStars(Spec* spec) {
    if (spec->widthFromArgument) {
      // Held in a long long because negating INT_MIN would overflow an int.
      long long w = va_arg(*arguments_, int);
      if (w < 0) {
        spec->left = true;
        w = -w;
      }
      spec->width = static_cast<int>(w > platform::kMaxFormatField ? platform::kMaxFormatField : w);
    }
    if (spec->precisionFromArgument) {
      const int p = va_arg(*arguments_, int);
      spec->precision = p < 0 ? -1 : (p > platform::kMaxFormatField ? platform::kMaxFormatField : p);
    }
  }

  // "%%" ignores width and flags and writes a single '%'. The default branch receives only e, E,
  // f, g and G, as IsConversion has turned away everything else.
  void Convert(const Spec& spec) {
    switch (spec.conversion) {
      case '%':
        sink_->Put('%');
        break;
      case 'c':
      case 'C':
        Character(spec);
        break;
      case 's':
      case 'S':
        String(spec);
        break;
      case 'd':
      case 'i':
        Signed(spec);
        break;
      case 'u':
      case 'x':
      case 'X':
        Unsigned(spec);
        break;
      case 'p':
        Pointer(spec);
        break;
      default:
        Float(spec);
        break;
    }
  }

  // Whether a %c / %s argument is UTF-16: the prefix decides, else the case
  // of the conversion relative to the width of the format.
  bool WideArgument(const Spec& spec) const {
    if (spec.size == SizePrefix::Short) return false;
    if (spec.size == SizePrefix::Long) return true;
    // In a char format %s takes char text and %S UTF-16; in a WCHAR format it is the other way
    // round.
    const bool lower = spec.conversion == 'c' || spec.conversion == 's';
    return lower == kWide;
  }

  // The zero flag pads text too: "%05s" with "ab" gives "000ab". Left alignment overrides it,
  // since zeros on the right would alter what is read.
  void Padded(const Spec& spec, const T* text, size_t length) {
    const size_t width = static_cast<size_t>(spec.width);
    const size_t pad = width > length ? width - length : 0;
    if (!spec.left) sink_->Fill(spec.zero ? '0' : ' ', pad);
    sink_->Write(text, length);
    if (spec.left) sink_->Fill(' ', pad);
  }

  // Text of either width, already cut to the precision.
  template <class U>
  void Text(const Spec& spec, const U* text, size_t length) {
    // Text of the other width is converted before padding, so the width counts output units,
    // whereas the precision was applied to the source units.
    if constexpr (std::is_same_v<U, T>) {
      Padded(spec, text, length);
    } else {
      const auto converted = ConvertText(text, length, T());
      Padded(spec, converted.data(), converted.size());
    }
  }

  // A character arrives promoted to int and is narrowed here. Its length is given as 1 rather than
  // searched for, so a zero character in the format's own width is written and counted too.
  void Character(const Spec& spec) {
    const int value = va_arg(*arguments_, int);
    if (WideArgument(spec)) {
      const WCHAR c = static_cast<WCHAR>(value);
      Text(spec, &c, 1);
    } else {
      const char c = static_cast<char>(value);
      Text(spec, &c, 1);
    }
  }

  // A null pointer prints as "(null)", which the precision cuts like any other text: "%.3s" gives
  // "(nu".
  void String(const Spec& spec) {
    if (WideArgument(spec)) {
      const WCHAR* text = va_arg(*arguments_, const WCHAR*);
      if (!text) text = u"(null)";
      Text(spec, text, BoundedLength(text, spec.precision));
    } else {
      const char* text = va_arg(*arguments_, const char*);
      if (!text) text = "(null)";
      Text(spec, text, BoundedLength(text, spec.precision));
    }
  }

  // Splits the value into a sign and an unsigned magnitude for Integer. With 'h' the int is first
  // cut to 16 bits, so 65535 prints as -1.
  void Signed(const Spec& spec) {
    long long value;
    if (spec.size == SizePrefix::LongLong)
      value = va_arg(*arguments_, long long);
    else if (spec.size == SizePrefix::Short)
      value = static_cast<short>(va_arg(*arguments_, int));
    else
      value = va_arg(*arguments_, int);
    // The magnitude of LLONG_MIN is only representable unsigned.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    Integer(spec, value < 0, magnitude);
  }

  // The counterpart without a sign, for decimal and hexadecimal alike: Integer picks the base from
  // the conversion letter. With 'h', -1 prints as 65535.
  void Unsigned(const Spec& spec) {
    unsigned long long value;
    if (spec.size == SizePrefix::LongLong)
      value = va_arg(*arguments_, unsigned long long);
    else if (spec.size == SizePrefix::Short)
      value = static_cast<unsigned short>(va_arg(*arguments_, unsigned));
    else
      value = va_arg(*arguments_, unsigned);
    Integer(spec, false, value);
  }

  void Integer(const Spec& spec, bool negative, unsigned long long magnitude) {
    const bool hex = spec.conversion == 'x' || spec.conversion == 'X';
    const char* digitSet = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    const unsigned base = hex ? 16 : 10;
    // The largest 64-bit value has 20 decimal digits, so 24 is enough for either base. Zeros from
    // the precision are not stored here but filled in later.
    char digits[24];  // reversed
    size_t count = 0;
    // With precision 0 the value 0 produces no digits at all. Otherwise the loop runs at least
    // once, so 0 gives "0".
    if (magnitude != 0 || spec.precision != 0) {
      for (unsigned long long m = magnitude;; m /= base) {
        digits[count++] = digitSet[m % base];
        if (m < base) break;
      }
    }
    char prefix[2];
    size_t prefixLength = 0;
    if (negative)
      prefix[prefixLength++] = '-';
    else if (spec.plus && !hex && spec.conversion != 'u')
      prefix[prefixLength++] = '+';
    else if (spec.space && !hex && spec.conversion != 'u')
      prefix[prefixLength++] = ' ';
    // Zero gets no "0x". Nothing is overwritten here, as a hexadecimal value has neither a minus
    // nor a plus or blank before it.
    if (hex && spec.alternate && magnitude != 0) {
      prefix[0] = '0';
      prefix[1] = spec.conversion;
      prefixLength = 2;
    }
    const size_t width = static_cast<size_t>(spec.width);
    size_t zeros = spec.precision > 0 && static_cast<size_t>(spec.precision) > count ? spec.precision - count : 0;
    // The zero flag counts only without a precision and without left alignment. The zeros go
    // between sign and digits: "%05d" with -42 has a prefix of 1 and 2 digits, so 2 zeros make
    // "-0042". With "%8.5d" the precision gives 3 zeros, and two blanks precede "-00042".
    if (spec.zero && !spec.left && spec.precision < 0 && width > prefixLength + count) {
      zeros = width - prefixLength - count;
    }
    const size_t body = prefixLength + zeros + count;
    const size_t pad = width > body ? width - body : 0;
    if (!spec.left) sink_->Fill(' ', pad);
    sink_->Write(prefix, prefixLength);
    sink_->Fill('0', zeros);
    while (count > 0) sink_->Put(static_cast<T>(digits[--count]));
    if (spec.left) sink_->Fill(' ', pad);
  }

  void Pointer(const Spec& spec) {
    // Fills the array from its last slot backwards, four bits at a time, so every pointer has the
    // same number of digits (16 for 64-bit pointers), with leading zeros and without "0x".
    uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(*arguments_, void*));
    T digits[2 * sizeof(void*)];
    for (size_t i = sizeof(digits) / sizeof(T); i-- > 0; value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
    Padded(spec, digits, sizeof(digits) / sizeof(T));
  }

  // The C library makes the digits; the format it gets is rebuilt from the
  // parsed one, so nothing of the caller's format reaches snprintf directly.
  void Float(const Spec& spec) {
    const double value = va_arg(*arguments_, double);
    // With every flag set the rebuilt format has 10 characters and a terminator, so 16 is enough.
    // A further flag must be added with this size in mind.
    char format[16];
    size_t n = 0;
    format[n++] = '%';
    if (spec.left) format[n++] = '-';
    if (spec.plus) format[n++] = '+';
    if (spec.space) format[n++] = ' ';
    if (spec.alternate) format[n++] = '#';
    if (spec.zero) format[n++] = '0';
    format[n++] = '*';
    format[n++] = '.';
    format[n++] = '*';
    format[n++] = spec.conversion;
    format[n] = 0;
    // A negative precision through '*' means "none" to the C library too.
    char small[64];
    // snprintf returns the full length even when it had to cut, which shows whether `small` was
    // enough. "%f" with 1e100 needs 108 characters and takes the second pass below. The decimal
    // point follows the C locale in force.
    const int length = std::snprintf(small, sizeof(small), format, spec.width, spec.precision, value);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof(small)) {
      sink_->Write(small, static_cast<size_t>(length));
      return;
    }
    // The extra unit is for the terminator snprintf writes; it is not passed on to the sink.
    std::string big(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, spec.width, spec.precision, value);
    sink_->Write(big.data(), static_cast<size_t>(length));
  }

  Sink<T>* sink_;
  va_list* arguments_;
  bool allowFloat_;
};

// Works on a copy of the list, so the caller's own is not advanced. The copy is also needed for
// its address: where va_list is an array type, a parameter of that type is a pointer, and
// &arguments would have the wrong type. A null format gives an empty string.
template <class T>
int Format(T* out, size_t size, const T* format, va_list arguments, bool allowFloat) {
  Sink<T> sink(out, size);
  if (format) {
    va_list copy;
    va_copy(copy, arguments);
    Engine<T>(&sink, &copy, allowFloat).Run(format);
    va_end(copy);
  }
  return sink.Finish();
}

// The buffer must hold 1024 units, since no size is passed in. Longer output is cut and the result
// is then 1023, the number of units really stored; a length past INT_MAX gives the same.
template <class T>
int Wsprintf(T* out, const T* format, va_list arguments) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int n = Format(out, kWsprintfLimit, format, arguments, false);
  return n < 0 || static_cast<size_t>(n) >= kWsprintfLimit ? static_cast<int>(kWsprintfLimit - 1) : n;
}

// Output that does not fit gives -1, yet the buffer still holds its terminated beginning: "hello"
// with size 5 has length 5, returns -1 and leaves "hell". The size counts units, not bytes.
template <class T>
int Wnsprintf(T* out, int size, const T* format, va_list arguments) {
  if (!out || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const int n = Format(out, static_cast<size_t>(size), format, arguments, false);
  return n < 0 || n >= size ? -1 : n;
}

}  // namespace

namespace platform {

// Unlike the wsprintf functions it returns the full length even when the text was cut, so a result
// of `size` or more means truncation, and a null buffer can be used to measure first.
// Floating-point conversions are available only through FormatV.
int FormatV(char* out, size_t size, const char* format, va_list arguments, bool allowFloat) {
  return Format(out, size, format, arguments, allowFloat);
}

int FormatV(WCHAR* out, size_t size, const WCHAR* format, va_list arguments, bool allowFloat) {
  return Format(out, size, format, arguments, allowFloat);
}

}  // namespace platform

// Format reads from a copy, so the caller's list stands where it did and still has to be closed
// with va_end by the caller.
int wvsprintfA(LPSTR out, LPCSTR format, va_list arguments) { return Wsprintf(out, format, arguments); }
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list arguments) { return Wsprintf(out, format, arguments); }
int wvnsprintfA(LPSTR out, int size, LPCSTR format, va_list arguments) {
  return Wnsprintf(out, size, format, arguments);
}
int wvnsprintfW(LPWSTR out, int size, LPCWSTR format, va_list arguments) {
  return Wnsprintf(out, size, format, arguments);
}

// The variadic entry points hand their lists to the va_list forms.
int wsprintfA(LPSTR out, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wsprintf(out, format, arguments);
  va_end(arguments);
  return result;
}

int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wsprintf(out, format, arguments);
  va_end(arguments);
  return result;
}

// The overloads without a suffix choose the width by the type of the buffer and the format, which
// therefore have to agree.
int wsprintf(LPSTR out, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wsprintf(out, format, arguments);
  va_end(arguments);
  return result;
}

int wsprintf(LPWSTR out, LPCWSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wsprintf(out, format, arguments);
  va_end(arguments);
  return result;
}

// Arguments are not checked against the format: each has to have the type its conversion reads, so
// a 64-bit integer needs "ll" or "I64".
int wnsprintfA(LPSTR out, int size, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wnsprintf(out, size, format, arguments);
  va_end(arguments);
  return result;
}

int wnsprintfW(LPWSTR out, int size, LPCWSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wnsprintf(out, size, format, arguments);
  va_end(arguments);
  return result;
}

int wnsprintf(LPSTR out, int size, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wnsprintf(out, size, format, arguments);
  va_end(arguments);
  return result;
}

int wnsprintf(LPWSTR out, int size, LPCWSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = Wnsprintf(out, size, format, arguments);
  va_end(arguments);
  return result;
}
