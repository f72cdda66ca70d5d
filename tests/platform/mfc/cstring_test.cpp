/*
 * Exercises CString in the width the build selects, using literal expected values, many of them in
 * tables. Text outside ASCII enters through FromUtf8 and is read back through Utf8, so one
 * expectation serves both the 8-bit and the 16-bit build. The machine fixture supplies the code
 * page that the 8-bit conversions and case mapping follow, so a test that wants another code page
 * must switch machines before it converts text. Much of the coverage is of edge cases: null
 * pointers, indexes out of range, embedded NULs, and arguments that point into the string being
 * changed.
 */
#include "platform/mfc/cstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/base/codepage.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/mfc/cstring_printer.h"

namespace {

// Text beyond ASCII is written in UTF-8 and converted to the build's width
// (the ANSI code page of the test's machine in the 8-bit build).
CString FromUtf8(const char* utf8) {
#ifdef UNICODE
  // Passing c_str() makes the length end at the first NUL, so text given to this helper can't
  // carry one. The temporary lives until the CString has been built.
  return CString(platform::Utf16FromUtf8(utf8).c_str());
#else
  return CString(platform::AnsiFromUtf8(utf8).c_str());
#endif
}

// The explicit length carries NULs inside the string over to the result, where a plain pointer
// would stop at the first one.
std::string Utf8(const CString& s) {
#ifdef UNICODE
  return platform::Utf8FromUtf16(std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())));
#else
  return platform::Utf8FromAnsi(std::string(s.GetString(), static_cast<size_t>(s.GetLength())));
#endif
}

class CStringTest : public vqxtest::MachineTest {};

TEST_F(CStringTest, Construction) {
  // The cast gives the null a pointer type, so the call reaches the constructor that takes text.
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(0, CString().GetLength());
  // Even an empty string has a readable terminator, so GetString() can go to code that expects
  // NUL-terminated text.
  EXPECT_EQ(TCHAR(0), CString().GetString()[0]);

  // A given length overrides the search for a terminator: five units are taken, the NUL at index 2
  // included, which leaves 'c' at index 3.
  const CString withNul(TEXT("ab\0cd"), 5);
  EXPECT_EQ(5, withNul.GetLength());
  EXPECT_EQ(TEXT('c'), withNul[3]);
  EXPECT_EQ(2, CString(TEXT("abcdef"), 2).GetLength());
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr), 3).IsEmpty());

  // A character with a count repeats it; zero and negative counts give an empty string instead of
  // failing.
  EXPECT_EQ(CString(TEXT("---")), CString(TEXT('-'), 3));
  EXPECT_EQ(CString(TEXT("x")), CString(TEXT('x')));
  EXPECT_TRUE(CString(TEXT('-'), 0).IsEmpty());
  EXPECT_TRUE(CString(TEXT('-'), -4).IsEmpty());

  // Copies own their text.
  CString original(TEXT("abc"));
  CString copy(original);
  // The copy and the assigned string are both changed before the original is checked, so storage
  // still shared after a write would show here as "Xbc" or "abcd" in the original.
  copy.SetAt(0, TEXT('X'));
  CString assigned;
  assigned = original;
  assigned += TEXT("d");
  EXPECT_EQ(CString(TEXT("abc")), original);
  EXPECT_EQ(CString(TEXT("Xbc")), copy);
  EXPECT_EQ(CString(TEXT("abcd")), assigned);

  CString moved(std::move(copy));
  EXPECT_EQ(CString(TEXT("Xbc")), moved);
  assigned = static_cast<LPCTSTR>(nullptr);
  EXPECT_TRUE(assigned.IsEmpty());
  moved.Empty();
  EXPECT_TRUE(moved.IsEmpty());
}

TEST_F(CStringTest, ConcatenationAndSelfReference) {
  const CString ab(TEXT("ab"));
  EXPECT_EQ(CString(TEXT("abab")), ab + ab);
  EXPECT_EQ(CString(TEXT("abcd")), ab + TEXT("cd"));
  EXPECT_EQ(CString(TEXT("cdab")), TEXT("cd") + ab);
  EXPECT_EQ(CString(TEXT("abc")), ab + TEXT('c'));
  EXPECT_EQ(CString(TEXT("ab")), ab + static_cast<LPCTSTR>(nullptr));

  CString s(TEXT("xy"));
  // Source and destination are the same string here, so the append must survive its own growth.
  s += s;
  EXPECT_EQ(CString(TEXT("xyxy")), s);
  // The pointer aims at offset 2 of "xyxy", inside the buffer being extended. If growth released
  // the old buffer before reading from it, the appended "xy" would be lost.
  s += s.GetString() + 2;
  EXPECT_EQ(CString(TEXT("xyxyxy")), s);
  // Assigns the string's own tail: offset 4 of "xyxyxy" is the last "xy", which has to be moved to
  // the front intact.
  s = s.GetString() + 4;
  EXPECT_EQ(CString(TEXT("xy")), s);
  s += TEXT('z');
  s += static_cast<LPCTSTR>(nullptr);
  EXPECT_EQ(CString(TEXT("xyz")), s);
}

TEST_F(CStringTest, Comparison) {
  struct Case {
    LPCTSTR a;
    LPCTSTR b;
    int compare;
    int noCase;
  } cases[] = {
      {TEXT("abc"), TEXT("abc"), 0, 0}, {TEXT("abc"), TEXT("abd"), -1, -1}, {TEXT("abc"), TEXT("ab"), 1, 1},
      {TEXT("abc"), TEXT("ABC"), 1, 0}, {TEXT("ABC"), TEXT("abd"), -1, -1}, {TEXT(""), TEXT("a"), -1, -1},
      {TEXT("a"), nullptr, 1, 1},       {TEXT("_"), TEXT("a"), -1, 1},  // '_' sorts after 'A' once upper-cased
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const CString a(c.a);
    // The results are matched exactly, so both functions must return -1, 0 or 1 and not just a
    // number with the right sign. A null argument counts as empty text, which is why "a" against
    // null gives 1.
    EXPECT_EQ(c.compare, a.Compare(c.b));
    EXPECT_EQ(c.noCase, a.CompareNoCase(c.b));
    const CString b(c.b);
    EXPECT_EQ(c.compare == 0, a == b);
    EXPECT_EQ(c.compare == 0, a == c.b);
    EXPECT_EQ(c.compare != 0, a != b);
    EXPECT_EQ(c.compare != 0, c.b != a);
    EXPECT_EQ(c.compare < 0, a < b);
    EXPECT_EQ(c.compare < 0, a < c.b);
    // These put a raw pointer on the left. The row with the null is left out here, but != above
    // does try a null on that side.
    if (c.b) {
      EXPECT_EQ(c.compare == 0, c.b == a);
      EXPECT_EQ(c.compare < 0, c.a < b) << "const T* on the left";
      EXPECT_EQ(c.compare > 0, c.b < a);
    }
  }
  // Between two strings every unit counts, whichever side holds a NUL.
  const CString withNul(TEXT("ab\0c"), 4), plain(TEXT("ab"));
  // The lengths are 4 and 2. A comparison that stopped at the NUL would see "ab" on both sides and
  // call them equal; as a prefix, the shorter string orders first.
  EXPECT_FALSE(withNul == plain);
  EXPECT_FALSE(plain == withNul);
  EXPECT_TRUE(plain != withNul);
  EXPECT_TRUE(plain < withNul);
  EXPECT_FALSE(withNul < plain);
  // Bytes above 0x7F order after ASCII (unsigned), and case folding follows
  // the code page.
  EXPECT_GT(FromUtf8("é").Compare(TEXT("z")), 0);
  EXPECT_EQ(0, FromUtf8("été").CompareNoCase(FromUtf8("ÉTÉ")));
}

TEST_F(CStringTest, Find) {
  const CString s(TEXT("a.b.c"));
  // A start equal to the length is still legal: from 5 in "a.b.c" the empty text is found at 5,
  // while "c" is not found. A start of 6 or -1 gives -1 even for text that occurs.
  struct Case {
    LPCTSTR what;
    int start;
    int expected;
  } cases[] = {
      {TEXT("."), 0, 1}, {TEXT("."), 1, 1},  {TEXT("."), 2, 3},       {TEXT("."), 4, -1},  {TEXT("b.c"), 0, 2},
      {TEXT("c"), 4, 4}, {TEXT("c"), 5, -1}, {TEXT("x"), 0, -1},      {TEXT("."), -1, -1}, {TEXT(""), 2, 2},
      {TEXT(""), 5, 5},  {TEXT(""), 6, -1},  {TEXT("a.b.c."), 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start);
    EXPECT_EQ(c.expected, s.Find(c.what, c.start));
    // Patterns of one unit go through the character overload too, which must agree with the text
    // overload for the same start.
    if (c.what[0] != 0 && c.what[1] == 0) {
      EXPECT_EQ(c.expected, s.Find(c.what[0], c.start));
    }
  }
  EXPECT_EQ(-1, s.Find(TEXT('c'), 5));
  EXPECT_EQ(-1, s.Find(static_cast<LPCTSTR>(nullptr)));
  EXPECT_EQ(3, s.ReverseFind(TEXT('.')));
  EXPECT_EQ(0, s.ReverseFind(TEXT('a')));
  EXPECT_EQ(-1, s.ReverseFind(TEXT('x')));
  EXPECT_EQ(-1, CString().ReverseFind(TEXT('x')));
}

TEST_F(CStringTest, PartsAreClamped) {
  const CString s(TEXT("abcdef"));
  // A negative start is moved to 0 before the count applies, so Mid(-3, 2) gives "ab" and not an
  // empty string. In Mid(1, INT_MAX) the sum of start and count would overflow an int, so the
  // count has to be limited against what remains.
  struct Case {
    CString got;
    LPCTSTR expected;
  } cases[] = {
      {s.Left(2), TEXT("ab")},       {s.Left(0), TEXT("")},      {s.Left(-1), TEXT("")},
      {s.Left(99), TEXT("abcdef")},  {s.Right(2), TEXT("ef")},   {s.Right(-3), TEXT("")},
      {s.Right(99), TEXT("abcdef")}, {s.Mid(2), TEXT("cdef")},   {s.Mid(2, 2), TEXT("cd")},
      {s.Mid(-3, 2), TEXT("ab")},    {s.Mid(4, 99), TEXT("ef")}, {s.Mid(6), TEXT("")},
      {s.Mid(99), TEXT("")},         {s.Mid(1, -1), TEXT("")},   {s.Mid(1, INT_MAX), TEXT("bcdef")},
  };
  for (const Case& c : cases) EXPECT_EQ(CString(c.expected), c.got) << "case " << (&c - cases);
}

TEST_F(CStringTest, EditingInPlace) {
  CString s(TEXT("a-b-c"));
  EXPECT_EQ(2, s.Replace(TEXT('-'), TEXT('+')));
  EXPECT_EQ(CString(TEXT("a+b+c")), s);
  // Replacing a character by itself reports 0, although two '+' are present.
  EXPECT_EQ(0, s.Replace(TEXT('+'), TEXT('+')));
  EXPECT_EQ(2, s.Replace(TEXT("+"), TEXT("::")));
  EXPECT_EQ(CString(TEXT("a::b::c")), s);
  // A null replacement acts as empty text and so deletes the matches.
  EXPECT_EQ(2, s.Replace(TEXT("::"), static_cast<LPCTSTR>(nullptr)));
  EXPECT_EQ(CString(TEXT("abc")), s);
  // An empty or null search text matches nowhere, so the string stays as it is and the count is 0.
  EXPECT_EQ(0, s.Replace(TEXT(""), TEXT("x")));
  EXPECT_EQ(0, s.Replace(static_cast<LPCTSTR>(nullptr), TEXT("x")));
  EXPECT_EQ(1, s.Replace(TEXT("abc"), s.GetString()));  // the new text is this string
  EXPECT_EQ(CString(TEXT("abc")), s);

  CString overlapping(TEXT("aaaa"));
  // The search resumes behind each match, so "aaaa" holds "aa" at 0 and 2 and the overlapping one
  // at 1 is not counted.
  EXPECT_EQ(2, overlapping.Replace(TEXT("aa"), TEXT("b")));
  EXPECT_EQ(CString(TEXT("bb")), overlapping);

  CString r(TEXT("x.y.z."));
  EXPECT_EQ(3, r.Remove(TEXT('.')));
  EXPECT_EQ(CString(TEXT("xyz")), r);
  EXPECT_EQ(0, r.Remove(TEXT('.')));

  CString i(TEXT("ace"));
  // Insert returns the new length. Indexes are clamped: 99 lands at the end and -5 at the front,
  // which turns "ace" step by step into "_abcdef".
  EXPECT_EQ(4, i.Insert(1, TEXT('b')));
  EXPECT_EQ(5, i.Insert(3, TEXT("d")));
  EXPECT_EQ(6, i.Insert(99, TEXT('f')));
  EXPECT_EQ(7, i.Insert(-5, TEXT("_")));
  EXPECT_EQ(CString(TEXT("_abcdef")), i);
  // Offset 4 of "_abcdef" is "def". Inserting at 1 shifts that very text, so it must be secured
  // before the move; 7 + 3 units give 10.
  EXPECT_EQ(10, i.Insert(1, i.GetString() + 4));  // text from this string
  EXPECT_EQ(CString(TEXT("_defabcdef")), i);

  CString d(TEXT("abcdef"));
  // Delete returns the length that is left and takes one unit by default. A count past the end is
  // cut, a start past the end or a negative count removes nothing, and a negative start counts as
  // 0, so the last call removes the remaining "b".
  EXPECT_EQ(5, d.Delete(0));
  EXPECT_EQ(3, d.Delete(1, 2));
  EXPECT_EQ(CString(TEXT("bef")), d);
  EXPECT_EQ(1, d.Delete(1, 99));
  EXPECT_EQ(1, d.Delete(5, 1));
  EXPECT_EQ(1, d.Delete(0, -1));
  EXPECT_EQ(0, d.Delete(-3, 1));
}

TEST_F(CStringTest, Trim) {
  struct Case {
    LPCTSTR text;
    LPCTSTR both;
    LPCTSTR left;
    LPCTSTR right;
  } cases[] = {
      {TEXT(" \t a b \r\n"), TEXT("a b"), TEXT("a b \r\n"), TEXT(" \t a b")},
      {TEXT("   "), TEXT(""), TEXT(""), TEXT("")},
      {TEXT("ab"), TEXT("ab"), TEXT("ab"), TEXT("ab")},
      {TEXT(""), TEXT(""), TEXT(""), TEXT("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Trimming edits the string itself, so each variant gets a fresh one built from the same text.
    EXPECT_EQ(CString(c.both), CString(c.text).Trim());
    EXPECT_EQ(CString(c.left), CString(c.text).TrimLeft());
    EXPECT_EQ(CString(c.right), CString(c.text).TrimRight());
  }
  EXPECT_EQ(CString(TEXT("a-b")), CString(TEXT("--a-b--")).Trim(TEXT('-')));
  EXPECT_EQ(CString(TEXT("a-b--")), CString(TEXT("--a-b--")).TrimLeft(TEXT('-')));
  EXPECT_EQ(CString(TEXT("--a-b")), CString(TEXT("--a-b--")).TrimRight(TEXT('-')));
  // The argument is a set of characters, not a sequence: quotes of both kinds go from both ends,
  // whatever their order.
  EXPECT_EQ(CString(TEXT("a")), CString(TEXT("\"'a'\"")).Trim(TEXT("'\"")));
  EXPECT_EQ(CString(TEXT("a'\"")), CString(TEXT("\"'a'\"")).TrimLeft(TEXT("'\"")));
  EXPECT_EQ(CString(TEXT("\"'a")), CString(TEXT("\"'a'\"")).TrimRight(TEXT("'\"")));
  // A null set trims nothing; it doesn't fall back to the blanks that Trim() without an argument
  // removes.
  EXPECT_EQ(CString(TEXT(" a ")), CString(TEXT(" a ")).Trim(static_cast<LPCTSTR>(nullptr)));
  CString self(TEXT("xax"));
  // The set is the final "x" of "xax", which the trim itself cuts off. Were it read again after
  // the right end is cut, it would be empty and the leading "x" would stay.
  EXPECT_EQ(CString(TEXT("a")), self.Trim(self.GetString() + 2));  // the set is part of this string
}

TEST_F(CStringTest, CaseMappingFollowsTheCodePage) {
  CString s = FromUtf8("Déjà vu 1");
  // MakeUpper changes s and returns it, so the next line lowers the upper-case text, not the
  // original.
  EXPECT_EQ("DÉJÀ VU 1", Utf8(s.MakeUpper()));
  EXPECT_EQ("déjà vu 1", Utf8(s.MakeLower()));
  CString empty;
  EXPECT_TRUE(empty.MakeUpper().IsEmpty());
}

// On a double-byte machine the 8-bit string looks at characters, not bytes:
// the trail byte of 表 is '\\' and that of ヂ is 'a'.
TEST_F(CStringTest, DoubleByteCharactersStayWhole) {
  // The switch precedes FromUtf8 because the bytes of the 8-bit build depend on the code page in
  // force during conversion.
  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  const CString path = FromUtf8("C:\\表\\x表");
  // Units: C : \ 表 \ x 表, where 表 takes two bytes in the 8-bit build.
#ifdef UNICODE
  const int secondSlash = 4;
#else
  // Bytes: C 0, : 1, backslash 2, 表 3-4, backslash 5, x 6, 表 7-8. A byte-wise search from 3 would
  // stop at the trail byte at 4, and a reverse one at the trail byte at 8.
  const int secondSlash = 5;
#endif
  EXPECT_EQ(secondSlash, path.ReverseFind(TEXT('\\')));
  EXPECT_EQ(secondSlash, path.Find(TEXT('\\'), 3));
  EXPECT_EQ(secondSlash, path.Find(TEXT("\\"), 3));
  // From inside a double-byte character the search starts at the next one.
  EXPECT_EQ(secondSlash, path.Find(TEXT('\\'), 4));

  CString replaced = path;
  // Four bytes equal the backslash in the 8-bit build, but two are trail bytes, so the count must
  // be 2 in both widths.
  EXPECT_EQ(2, replaced.Replace(TEXT('\\'), TEXT('/')));
  EXPECT_EQ("C:/表/x表", Utf8(replaced));
  replaced = path;
  EXPECT_EQ(2, replaced.Replace(TEXT("\\"), TEXT("//")));
  EXPECT_EQ("C://表//x表", Utf8(replaced));
  CString removed = path;
  EXPECT_EQ(2, removed.Remove(TEXT('\\')));
  EXPECT_EQ("C:表x表", Utf8(removed));
  // The last byte looks like a backslash but belongs to 表, so nothing is trimmed.
  EXPECT_EQ("C:\\表\\x表", Utf8(CString(path).TrimRight(TEXT('\\'))));
  EXPECT_EQ("C:\\表\\x表", Utf8(CString(path).TrimRight(TEXT("\\x"))));

  CString mixed = FromUtf8("ヂaヂ");
  // Upper-casing byte by byte would also turn the trail bytes 'a' into 'A' and so change both ヂ.
  EXPECT_EQ("ヂAヂ", Utf8(mixed.MakeUpper()));
}

TEST_F(CStringTest, Buffers) {
  CString s(TEXT("abc"));
  // The argument counts units without the terminator: ten may be written, plus the NUL at index
  // 10. The existing text stays in the buffer.
  LPTSTR buffer = s.GetBuffer(10);
  EXPECT_EQ(CString(TEXT("abc")), CString(buffer));
  for (int i = 0; i < 10; ++i) buffer[i] = static_cast<TCHAR>(TEXT('0') + i);
  buffer[10] = 0;
  // Without an argument the length is found by looking for the NUL, so the terminator has to be
  // written first.
  s.ReleaseBuffer();
  EXPECT_EQ(10, s.GetLength());
  EXPECT_EQ(CString(TEXT("0123456789")), s);

  buffer = s.GetBuffer(4);  // smaller than the text: the text stays
  EXPECT_EQ(CString(TEXT("0123456789")), CString(buffer));
  buffer[2] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(2, s.GetLength());
  EXPECT_EQ(CString(TEXT("01")), s);

  buffer = s.GetBuffer(MAX_PATH);
  buffer[0] = TEXT('x');
  buffer[1] = TEXT('y');
  // An explicit length cuts the text there without a search: 'y' was written at index 1 but is
  // dropped.
  s.ReleaseBuffer(1);
  EXPECT_EQ(CString(TEXT("x")), s);

  buffer = s.GetBufferSetLength(3);
  // Here the length applies at once, before the release. The 'x' at index 0 is kept; the two units
  // behind it must be filled by the caller.
  EXPECT_EQ(3, s.GetLength());
  buffer[1] = TEXT('-');
  buffer[2] = TEXT('z');
  s.ReleaseBuffer(3);
  EXPECT_EQ(CString(TEXT("x-z")), s);

  s.GetBufferSetLength(0);
  s.ReleaseBuffer();
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(CStringTest, Format) {
  CString s;
  s.Format(TEXT("%d|%5s|%-3c|%x"), -7, TEXT("ab"), TEXT('z'), 255);
  EXPECT_EQ(CString(TEXT("-7|   ab|z  |ff")), s);
  s.Format(TEXT("%.2f%%"), 99.456);
  EXPECT_EQ(CString(TEXT("99.46%")), s);
  s.AppendFormat(TEXT(" of %s"), TEXT("all"));
  EXPECT_EQ(CString(TEXT("99.46% of all")), s);

  // Longer than the first attempt's buffer.
  s.Format(TEXT("%s|%600d|"), TEXT("x"), 1);
  // 1 for "x", 1 for the bar, 600 for the padded number and 1 for the last bar.
  EXPECT_EQ(603, s.GetLength());
  EXPECT_EQ(CString(TEXT("x|")), s.Left(2));
  EXPECT_EQ(CString(TEXT("1|")), s.Right(2));

  // Arguments may be this string itself.
  s = TEXT("ab");
  // Both arguments point at the old text, so the result has to be complete before that text is
  // replaced.
  s.Format(TEXT("%s-%s"), s.GetString(), static_cast<LPCTSTR>(s));
  EXPECT_EQ(CString(TEXT("ab-ab")), s);
  s.AppendFormat(TEXT("+%s"), s.GetString());
  EXPECT_EQ(CString(TEXT("ab-ab+ab-ab")), s);

  // The other width, through code page 1252.
#ifdef UNICODE
  s.Format(TEXT("%S"), "\xE9");
#else
  s.Format(TEXT("%S"), u"\u00E9");
#endif
  EXPECT_EQ("é", Utf8(s));
}

using CStringDeathTest = CStringTest;

// GoogleTest runs suites whose names end in DeathTest before the others. Each EXPECT_DEATH
// statement runs in a child process, so s still holds "abc" for the next check.
TEST_F(CStringDeathTest, MisuseStopsTheProcess) {
  CString s(TEXT("abc"));
  EXPECT_EQ(0, s.GetAt(3));  // the terminator may be read
  EXPECT_DEATH(s.GetAt(4), "CString::GetAt: index 4");
  EXPECT_DEATH(s.SetAt(3, TEXT('x')), "CString::SetAt");
  EXPECT_DEATH(s.GetBuffer(-1), "CString::GetBuffer");
  EXPECT_DEATH(s.ReleaseBuffer(4), "CString::ReleaseBuffer");
}

}  // namespace
