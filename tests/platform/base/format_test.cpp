/*
 * Checks printf-style formatting through wsprintf, wnsprintf and the FormatV engine beneath the
 * floating-point rows, in 8-bit and UTF-16 text. The table tests call Row or FloatRow, which run
 * one format twice, once for each width: Texts converts the UTF-8 literals, Pass turns each
 * argument into what the variadic call must receive, and the output goes back to UTF-8 for
 * comparison. The remaining tests call the functions directly, because they look at buffer ends,
 * cut results, null arguments or a reused argument list. A double-byte profile is set only where a
 * character of two bytes matters.
 */
#include "platform/base/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

// Every row runs through the A and the W function. Formats, expected output
// and text arguments are written in UTF-8 and converted to the width under
// test (the ANSI code page for A); a text argument says which width the
// function must be given: that of the call, the other one, always 8-bit or
// always UTF-16.
enum class Kind { Same, Other, Narrow, Wide };
// A text argument not yet converted. The kind is part of the type, so Pass can choose the
// character type at compile time while the literal stays plain UTF-8.
template <Kind K>
struct Text {
  const char* utf8;
};
// The same for a single character; `utf8` must hold one character that fits one unit of the target
// width.
template <Kind K>
struct Char {
  const char* utf8;
};
using Str = Text<Kind::Same>;
using OtherStr = Text<Kind::Other>;
using NarrowStr = Text<Kind::Narrow>;
using WideStr = Text<Kind::Wide>;
using Ch = Char<Kind::Same>;
using OtherCh = Char<Kind::Other>;
using NarrowCh = Char<Kind::Narrow>;
using WideCh = Char<Kind::Wide>;

// The character type an argument of kind K has in a call of width T. For Same and Other the two
// tests are compared with each other: with T = WCHAR, Other gives false == false, which is true
// and so picks char; with T = char it gives false == true and picks WCHAR.
template <class T, Kind K>
using ArgChar = std::conditional_t<
    K == Kind::Narrow, char,
    std::conditional_t<K == Kind::Wide, WCHAR,
                       std::conditional_t<(K == Kind::Same) == std::is_same_v<T, char>, char, WCHAR>>>;

// Converted texts, alive until the end of the row.
class Texts {
 public:
  template <class U>
  const U* Of(const char* utf8) {
    // Null stays null, so that rows can check what a null string argument prints.
    if (!utf8) return nullptr;
    if constexpr (std::is_same_v<U, char>) {
      return ansi_.emplace_back(platform::AnsiFromUtf8(utf8)).c_str();
    } else {
      return wide_.emplace_back(platform::Utf16FromUtf8(utf8)).c_str();
    }
  }

 private:
  // These are deques because emplace_back on a deque leaves the existing elements where they are.
  // In a vector, growth could move a short string together with its characters, and a pointer
  // handed out earlier by Of would dangle.
  std::deque<std::string> ansi_;
  std::deque<std::u16string> wide_;
};

// Numbers and pointers go through unchanged. The overloads for Text and Char below are more
// specialized, so they win for those types.
template <class T, class A>
A Pass(Texts&, A value) {
  return value;
}
template <class T, Kind K>
const ArgChar<T, K>* Pass(Texts& texts, Text<K> text) {
  return texts.Of<ArgChar<T, K>>(text.utf8);
}
template <class T, Kind K>
ArgChar<T, K> Pass(Texts& texts, Char<K> c) {
  // Only the first unit is passed: "é" is two bytes in UTF-8 but one unit both in code page 1252
  // and in UTF-16.
  return texts.Of<ArgChar<T, K>>(c.utf8)[0];
}

std::string Utf8(const char* ansi) { return platform::Utf8FromAnsi(ansi); }
std::string Utf8(const WCHAR* wide) { return platform::Utf8FromUtf16(wide); }

struct Output {
  std::string text;  // UTF-8
  int returned;
  int units;  // length of the output in its own units
};

template <class T, class... Args>
Output Wsprintf(const char* format, Args... args) {
  // Lives until the function returns, so the converted format and arguments stay valid during the
  // call and while the output is read.
  Texts texts;
  T out[2048];
  const int n = wsprintf(out, texts.Of<T>(format), Pass<T>(texts, args)...);
  // The length is counted from the written text, apart from the returned value, so that Row can
  // compare the two.
  return {Utf8(out), n, static_cast<int>(std::char_traits<T>::length(out))};
}

// FormatV takes a va_list, so this variadic function is needed to build one from the arguments of
// a row. The final `true` allows floating-point conversions.
template <class T>
int FormatFloat(T* out, size_t size, const T* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int n = platform::FormatV(out, size, format, arguments, true);
  va_end(arguments);
  return n;
}

template <class T, class... Args>
Output FormatWithFloat(const char* format, Args... args) {
  Texts texts;
  T out[2048];
  const int n = FormatFloat(out, 2048, texts.Of<T>(format), Pass<T>(texts, args)...);
  return {Utf8(out), n, static_cast<int>(std::char_traits<T>::length(out))};
}

// One row of a table: `format` with `args` gives `expected` through both
// widths, and the result is the length written.
template <class... Args>
void Row(const char* format, const char* expected, Args... args) {
  // Names the format in a failure, since the expectations below are shared by all rows.
  SCOPED_TRACE(std::string("format \"") + format + "\"");
  const Output a = Wsprintf<char>(format, args...);
  EXPECT_EQ(expected, a.text) << "wsprintfA";
  EXPECT_EQ(a.units, a.returned) << "wsprintfA";
  const Output w = Wsprintf<WCHAR>(format, args...);
  EXPECT_EQ(expected, w.text) << "wsprintfW";
  EXPECT_EQ(w.units, w.returned) << "wsprintfW";
}

// The same through the engine with floating point allowed.
template <class... Args>
void FloatRow(const char* format, const char* expected, Args... args) {
  SCOPED_TRACE(std::string("format \"") + format + "\"");
  const Output a = FormatWithFloat<char>(format, args...);
  EXPECT_EQ(expected, a.text) << "FormatV char";
  EXPECT_EQ(a.units, a.returned) << "FormatV char";
  const Output w = FormatWithFloat<WCHAR>(format, args...);
  EXPECT_EQ(expected, w.text) << "FormatV WCHAR";
  EXPECT_EQ(w.units, w.returned) << "FormatV WCHAR";
}

class FormatTest : public vqxtest::MachineTest {};

TEST_F(FormatTest, IntegerFlagsWidthAndPrecision) {
  Row("[%d]", "[42]", 42);
  Row("[%i]", "[-42]", -42);
  Row("[%d]", "[-2147483648]", INT_MIN);
  // The same 32 bits read as unsigned: -1 prints as 4294967295.
  Row("[%u]", "[4294967295]", -1);
  Row("[%x|%X]", "[ff|FF]", 255, 255);
  Row("[%5d]", "[   42]", 42);
  Row("[%-5d]", "[42   ]", 42);
  Row("[%05d]", "[00042]", 42);
  // The zeros go between the sign and the digits, and the sign counts towards the width of 5.
  Row("[%05d]", "[-0042]", -42);
  Row("[%-05d]", "[42   ]", 42);
  Row("[%.5d]", "[00042]", 42);
  Row("[%.5d]", "[-00042]", -42);
  Row("[%8.5d]", "[   00042]", 42);
  // A precision switches the 0 flag off: five digits come from the precision, and the other three
  // places are spaces.
  Row("[%08.5d]", "[   00042]", 42);
  Row("[%-8.5d]", "[00042   ]", 42);
  Row("[%.0d|%.0x]", "[|]", 0, 0);
  // Zero with a precision of 0 has no digits, so only the padding remains.
  Row("[%3.0d]", "[   ]", 0);
  Row("[%#x|%#X]", "[0xff|0XFF]", 255, 255);
  // Zero gets no 0x prefix, even with '#'.
  Row("[%#x]", "[0]", 0);
  // The prefix counts towards the width: 2 characters and 8 digits make 10.
  Row("[%#010x]", "[0x000000ff]", 255);
  Row("[%#10x]", "[      0xff]", 255);
  Row("[%-#6x]", "[0xff  ]", 255);
  Row("[%#.4x]", "[0x00ff]", 255);
  Row("[%%|%5%]", "[%|%]");
}

TEST_F(FormatTest, SizePrefixes) {
  // 'h' keeps the low 16 bits: 65537 is 0x10001 and prints as 1, and 0xffff below becomes -1 when
  // signed.
  Row("[%hd|%hu|%hx]", "[1|65535|ffff]", 65537, -1, 0x1ffff);
  Row("[%hd]", "[-1]", 0xffff);
  // 'l' is 32-bit, as Windows' long.
  Row("[%ld|%lu|%lx]", "[-5|4294967295|deadbeef]", -5, 0xffffffffu, 0xdeadbeefu);
  Row("[%I64d]", "[-9223372036854775808]", LLONG_MIN);
  Row("[%I64u]", "[18446744073709551615]", ULLONG_MAX);
  Row("[%lld|%llX]", "[9223372036854775807|123456789ABCDEF0]", LLONG_MAX, 0x123456789abcdef0ULL);
  // 0x100000000 needs 33 bits, so a value cut to 32 would print as 0. The 7 shows that the next
  // argument is still in step.
  Row("[%I64x|%d]", "[100000000|7]", 0x100000000LL, 7);
}

TEST_F(FormatTest, StringsAndCharacters) {
  Row("[%s]", "[abc]", Str{"abc"});
  Row("[%5s]", "[  abc]", Str{"abc"});
  Row("[%-5s]", "[abc  ]", Str{"abc"});
  Row("[%.2s]", "[ab]", Str{"abc"});
  Row("[%.5s]", "[abc]", Str{"abc"});
  Row("[%.0s]", "[]", Str{"abc"});
  Row("[%5.1s]", "[    a]", Str{"abc"});
  // The 0 flag pads strings as well, here with two zeros.
  Row("[%05s]", "[00abc]", Str{"abc"});
  Row("[%s]", "[]", Str{""});
  Row("[%s]", "[(null)]", Str{nullptr});
  Row("[%S]", "[(null)]", OtherStr{nullptr});
  // "(null)" is treated like any other text: the precision cuts it to three characters, and a
  // width of 8 puts two spaces before its six.
  Row("[%.3s|%8s]", "[(nu|  (null)]", Str{nullptr}, Str{nullptr});
  Row("[%c%c]", "[xy]", Ch{"x"}, Ch{"y"});
  Row("[%3c|%-3c]", "[  x|x  ]", Ch{"x"}, Ch{"x"});
  Row("[%c]", "[é]", Ch{"é"});
  Row("%s and %s", "left and right", Str{"left"}, Str{"right"});
}

// Text of the other width goes through the ANSI code page (1252 here).
TEST_F(FormatTest, TextOfTheOtherWidth) {
  Row("[%S]", "[é]", OtherStr{"é"});
  Row("[%hs|%ls]", "[é|é]", NarrowStr{"é"}, WideStr{"é"});
  Row("[%hS|%lS]", "[é|é]", NarrowStr{"é"}, WideStr{"é"});
  Row("[%4S]", "[   é]", OtherStr{"é"});
  // The precision cuts to "éa" first, then the width of 4 adds two spaces on the right.
  Row("[%-4.2S]", "[éa  ]", OtherStr{"éab"});
  // Code page 1252 has no Ω. In the A call the formatting meets it and gives '?'; in the W call
  // the argument is 8-bit text, so Ω is lost already when Texts converts it.
  Row("[%S]", "[a?b]", OtherStr{"aΩb"});
  Row("[%C|%hc|%lc]", "[é|é|é]", OtherCh{"é"}, NarrowCh{"é"}, WideCh{"é"});
  Row("[%3C]", "[  é]", OtherCh{"é"});
  Row("[%s%S%s]", "[aéb]", Str{"a"}, OtherStr{"é"}, Str{"b"});
}

TEST_F(FormatTest, WidthAndPrecisionFromArguments) {
  Row("[%*d]", "[   42]", 5, 42);
  Row("[%-*d]", "[42   ]", 5, 42);
  // A negative width argument means left alignment in a field of its absolute value.
  Row("[%*d]", "[42   ]", -5, 42);
  Row("[%.*d]", "[007]", 3, 7);
  // A negative precision argument counts as no precision at all.
  Row("[%.*d]", "[7]", -3, 7);
  Row("[%*.*d]", "[   007]", 6, 3, 7);
  Row("[%.*s]", "[ab]", 2, Str{"abc"});
  Row("[%*S]", "[  é]", 3, OtherStr{"é"});
}

TEST_F(FormatTest, PointerPrintsAllItsDigits) {
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0x12AB));
  // Two digits for each byte of a pointer, less the four of 12AB: with 8-byte pointers that is
  // twelve zeros.
  const std::string digits = std::string(2 * sizeof(void*) - 4, '0') + "12AB";
  Row("%p", digits.c_str(), p);
  Row("[%-20p]", ("[" + digits + std::string(20 - digits.size(), ' ') + "]").c_str(), p);
}

// Whatever is not a conversion is copied as it stands and takes no argument,
// so the arguments after it still meet their own conversions.
TEST_F(FormatTest, NotAConversionIsCopiedAndTakesNoArgument) {
  Row("[%f|%d]", "[%f|7]", 7);
  Row("[%5.2f|%d]", "[%5.2f|7]", 7);
  // The '*' takes no argument either when its conversion is not accepted; otherwise 7 would be
  // used up as the width.
  Row("[%*f|%d]", "[%*f|7]", 7);
  Row("[%+d|%d]", "[%+d|7]", 7);
  Row("[% d|%d]", "[% d|7]", 7);
  Row("[%n|%d]", "[%n|7]", 7);
  Row("[%o|%d]", "[%o|7]", 7);
  Row("[%lls|%d]", "[%lls|7]", 7);
  // Passed without an argument, as none may be read.
  Row("[%I32d]", "[%I32d]");
  Row("[%hp|%d]", "[%hp|7]", 7);
  Row("[%é|%d]", "[%é|7]", 7);
  Row("%", "%");
  // From here on the format ends inside a conversion; what was read of it is copied out, and
  // reading must stop at the terminator.
  Row("end %", "end %");
  Row("end %-5", "end %-5");
  Row("end %.", "end %.");
  Row("end %I6", "end %I6");
  Row("end %l", "end %l");
}

TEST_F(FormatTest, WsprintfCutsAt1023Units) {
  struct Case {
    size_t length;
    int expected;
  } cases[] = {{1022, 1022}, {1023, 1023}, {1024, 1023}, {5000, 1023}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    char a[2048];
    std::memset(a, 'Z', sizeof(a));
    EXPECT_EQ(c.expected, wsprintfA(a, "%s", text.c_str()));
    EXPECT_EQ(std::string(static_cast<size_t>(c.expected), 'x'), std::string(a));
    // At most 1023 units and a terminator are written, so index 1023 is the last one touched and
    // 1024 keeps its fill.
    EXPECT_EQ('Z', a[1024]);

    const std::u16string wide(c.length, u'x');
    WCHAR w[2048];
    // memset sets bytes and not 16-bit units, so the wide buffer is filled unit by unit.
    std::fill(std::begin(w), std::end(w), u'Z');
    EXPECT_EQ(c.expected, wsprintfW(w, u"%s", wide.c_str()));
    EXPECT_EQ(std::u16string(static_cast<size_t>(c.expected), u'x'), std::u16string(w));
    EXPECT_EQ(u'Z', w[1024]);
  }
}

// A huge width or precision is capped: the work stays bounded and the output
// is cut like any other.
TEST_F(FormatTest, HugeFieldsAreCapped) {
  char a[2048];
  EXPECT_EQ(1023, wsprintfA(a, "%2147483647d", 7));
  EXPECT_EQ(std::string(1023, ' '), std::string(a));
  // Twenty nines do not fit even in 64 bits, so the parsing of the number itself must not
  // overflow.
  EXPECT_EQ(1023, wsprintfA(a, "%.99999999999999999999d", 7));
  EXPECT_EQ(std::string(1023, '0'), std::string(a));
  // INT_MIN asks for left alignment but has no positive counterpart in an int, so it cannot simply
  // be negated.
  EXPECT_EQ(1023, wsprintfA(a, "%*s", INT_MIN, "x"));
  EXPECT_EQ("x" + std::string(1022, ' '), std::string(a));
  // A precision is only an upper limit for a string, so a huge one adds nothing.
  EXPECT_EQ(3, wsprintfA(a, "%.2147483647s", "abc"));
  WCHAR w[2048];
  EXPECT_EQ(1023, wsprintfW(w, u"%-99999999999s|", u"x"));

  // With a null buffer of size 0 FormatV only measures. This shows the cap itself, which the cut
  // at 1023 units hides in the calls above.
  auto measure = [](const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = platform::FormatV(static_cast<char*>(nullptr), 0, format, arguments, true);
    va_end(arguments);
    return n;
  };
  EXPECT_EQ(platform::kMaxFormatField, measure("%99999999999d", 5));
  EXPECT_EQ(platform::kMaxFormatField, measure("%*d", INT_MAX, 5));
  // The two extra characters are the "1." before the capped number of decimals.
  EXPECT_EQ(platform::kMaxFormatField + 2, measure("%.*f", INT_MAX, 1.0));
}

TEST_F(FormatTest, BoundedFormsNeverWritePastTheirSize) {
  struct Case {
    int size;
    const char* format;
    const char* argument;
    const char* expected;
    // The length written, without the terminator, or -1 when the output was cut; even then the
    // buffer holds the part that fitted, terminated.
    int result;
  } cases[] = {
      {10, "%s", "abc", "abc", 3},   // room to spare
      {4, "%s", "abc", "abc", 3},    // exact fit
      {3, "%s", "abc", "ab", -1},    // one short
      {1, "%s", "abc", "", -1},      // only the terminator
      {1, "%s", "", "", 0},          // nothing to write
      {5, "%6s", "ab", "    ", -1},  // cut in the padding
      {3, "%s%s", "é", "éé", 2},     // non-ASCII text, two conversions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " size " + std::to_string(c.size));
    Texts texts;
    char a[16];
    std::memset(a, 'Z', sizeof(a));
    // The argument is passed twice for the one format with two conversions; the other formats
    // leave the second unused.
    EXPECT_EQ(c.result, wnsprintfA(a, c.size, c.format, texts.Of<char>(c.argument), texts.Of<char>(c.argument)));
    EXPECT_EQ(c.expected, Utf8(a));
    // The first unit beyond the stated size must keep its fill.
    EXPECT_EQ('Z', a[c.size]);

    WCHAR w[16];
    std::fill(std::begin(w), std::end(w), u'Z');
    EXPECT_EQ(c.result, wnsprintfW(w, c.size, texts.Of<WCHAR>(c.format), texts.Of<WCHAR>(c.argument),
                                   texts.Of<WCHAR>(c.argument)));
    EXPECT_EQ(c.expected, Utf8(w));
    EXPECT_EQ(u'Z', w[c.size]);
  }
}

TEST_F(FormatTest, BoundedFormsHaveNo1024Limit) {
  const std::string text(2000, 'x');
  std::string out(3000, 'Z');
  // The 2000 characters would be cut to 1023 by wsprintfA.
  EXPECT_EQ(2000, wnsprintfA(out.data(), 3000, "%s", text.c_str()));
  EXPECT_EQ(text, std::string(out.c_str()));
}

TEST_F(FormatTest, BoundedFormsRefuseNoRoom) {
  char a[4] = {'Z', 'Z', 'Z', 'Z'};
  SetLastError(0);
  EXPECT_EQ(-1, wnsprintfA(a, 0, "%s", "abc"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(-1, wnsprintfA(a, -5, "abc"));
  // The refused calls must not even write a terminator.
  EXPECT_EQ('Z', a[0]);
  EXPECT_EQ(-1, wnsprintfW(nullptr, 4, u"abc"));
  EXPECT_EQ(0, wsprintfA(nullptr, "abc"));
  EXPECT_EQ(0, wsprintfA(a, nullptr));
  // Here a null format does leave an empty string, unlike the refusals above.
  EXPECT_EQ('\0', a[0]);
}

TEST_F(FormatTest, GenericNamesFollowTheArgumentType) {
  char a[32];
  WCHAR w[32];
  EXPECT_EQ(5, wsprintf(a, "%s|%S", "ab", u"cd"));
  EXPECT_EQ(std::string("ab|cd"), a);
  EXPECT_EQ(5, wsprintf(w, u"%s|%S", u"ab", "cd"));
  EXPECT_EQ(std::u16string(u"ab|cd"), w);
  // Size 3 has room for two characters and the terminator, so the result is -1 while "ab" stays in
  // the buffer.
  EXPECT_EQ(-1, wnsprintf(a, 3, "%s", "abc"));
  EXPECT_EQ(-1, wnsprintf(w, 3, u"%s", u"abc"));
  EXPECT_EQ(std::u16string(u"ab"), w);
}

TEST_F(FormatTest, FloatingPointWhenAllowed) {
  FloatRow("[%f]", "[1.500000]", 1.5);
  FloatRow("[%.2f]", "[3.14]", 3.14159);
  FloatRow("[%8.3f]", "[   3.142]", 3.14159);
  FloatRow("[%-8.1f]", "[3.1     ]", 3.14159);
  FloatRow("[%08.2f]", "[-0001.50]", -1.5);
  FloatRow("[%+.1f|% .1f]", "[+1.5| 1.5]", 1.5, 1.5);
  // '#' keeps the decimal point even when no decimals follow it.
  FloatRow("[%#.0f|%.0f]", "[2.|2]", 2.0, 2.0);
  FloatRow("[%e|%E]", "[1.234568e+04|1.234568E+04]", 12345.678, 12345.678);
  FloatRow("[%g|%G]", "[0.0001|1E-10]", 0.0001, 1e-10);
  FloatRow("[%lf]", "[0.250000]", 0.25);
  FloatRow("[%*.*f]", "[   2.50]", 7, 2, 2.5);
  // A negative precision gives the default of six decimals.
  FloatRow("[%.*f]", "[2.500000]", -1, 2.5);
  FloatRow("[%s=%.1f%%]", "[ratio=99.5%]", Str{"ratio"}, 99.5);
  // Allowing floating point also turns on the '+' and space flags for integers, which wsprintf
  // copies out as they stand.
  FloatRow("[%+d|% d|%+d]", "[+5| 5|-5]", 5, 5, -5);
  // Unsigned conversions accept '+' but print no sign.
  FloatRow("[%+u|%+x]", "[5|5]", 5, 5);
  // 'h' before 'f' is no conversion even here, so it is copied and 7 goes to %d.
  FloatRow("[%hf|%d]", "[%hf|7]", 7);
}

TEST_F(FormatTest, FormatVReportsTheWholeLengthAndKeepsTheList) {
  auto run = [](const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char small[4];
    // Only "abc" fits in the four bytes, yet the result is 9, the length of the whole "abcdef 42".
    // A caller sees a cut by comparing the result with its size, not by a -1.
    const int first = platform::FormatV(small, sizeof(small), format, arguments, false);
    EXPECT_EQ(std::string("abc"), small);
    // The caller's list is untouched, so it can be used again in full.
    char big[32];
    const int second = platform::FormatV(big, sizeof(big), format, arguments, false);
    EXPECT_EQ(std::string("abcdef 42"), big);
    EXPECT_EQ(9, platform::FormatV(static_cast<char*>(nullptr), 0, format, arguments, false));
    va_end(arguments);
    return std::make_pair(first, second);
  };
  EXPECT_EQ(std::make_pair(9, 9), run("%s %d", "abcdef", 42));
}

// On a double-byte machine a precision never ends inside a character.
TEST_F(FormatTest, PrecisionKeepsDoubleByteCharactersWhole) {
  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  const std::string table = platform::AnsiFromUtf8("a表");  // 'a', lead byte, trail byte 0x5C
  ASSERT_EQ(3u, table.size());
  char a[32];
  // Two bytes would end after the lead byte, so the whole character is dropped and only 'a'
  // remains.
  EXPECT_EQ(1, wsprintfA(a, "%.2s", table.c_str()));
  EXPECT_EQ(std::string("a"), a);
  EXPECT_EQ(3, wsprintfA(a, "%.3s", table.c_str()));
  EXPECT_EQ(table, a);
  WCHAR w[32];
  // For 8-bit text in a wide call the precision still counts source bytes: 2 would split the
  // character, so one unit comes out.
  EXPECT_EQ(1, wsprintfW(w, u"%.2hs", table.c_str()));
  EXPECT_EQ(std::u16string(u"a"), w);
  // Three bytes become two UTF-16 units, and the result counts units of the output.
  EXPECT_EQ(2, wsprintfW(w, u"%S", table.c_str()));
  EXPECT_EQ(std::u16string(u"a表"), w);
  EXPECT_EQ(3, wsprintfA(a, "%S", u"a表"));
  EXPECT_EQ(table, a);
  // The same for a surrogate pair in UTF-16.
  EXPECT_EQ(1, wsprintfW(w, u"%.2s", u"a\U0001F600"));
  // 'a' and the two halves of the pair are three units, so this precision keeps the pair that a
  // precision of 2 drops whole.
  EXPECT_EQ(3, wsprintfW(w, u"%.3s", u"a\U0001F600"));
}

}  // namespace
