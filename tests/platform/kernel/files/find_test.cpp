/*
 * Tests wildcard matching on its own and then the FindFirstFile family built around it. The
 * matcher is run on pattern and name pairs with no files involved; the searches run over a small
 * folder tree that FindTest builds for each test. Most searches are flattened by Names into a list
 * of strings, in which failures appear as "!" and the error number, so one comparison covers
 * names, order and errors. The other tests call the find functions directly to look at the
 * returned data, code page conversion and a deletion in mid-search.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/wildcard.h"
#include "platform/kernel/paths.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

TEST(Wildcard, MatchesAsFindFirstFileDoes) {
  const struct {
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u"*", u"anything.at.all", true},
      {u"*", u".", true},
      {u"*.*", u"noext", true},
      {u"*.*", u"a.b", true},
      {u"*.", u"noext", true},
      {u"*.", u"a.b", false},
      {u"*.txt", u"a.TXT", true},
      {u"*.txt", u"a.b.txt", true},
      {u"*.txt", u"a.txt.bak", false},
      {u"*.txt", u"a.txtx", false},
      {u"a*", u"A", true},
      {u"?.txt", u"a.txt", true},
      {u"?.txt", u"ab.txt", false},
      {u"file?.txt", u"file.txt", true},
      {u"file?.txt", u"file1.txt", true},
      {u"a?c", u"abc", true},
      {u"a?c", u"a.c", false},
      {u"???", u"ab", true},
      {u"???", u"abcd", false},
      {u"*a*b*", u"xxaxxbxx", true},
      {u"*a*b*", u"xxbxxaxx", false},
      {u"report", u"REPORT", true},
      {u"report", u"report2", false},
      {u"*\u00e9*", u"CAF\u00c9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MatchesWildcard(c.pattern, c.name), c.matches)
        << platform::Utf8FromUtf16(c.pattern) << " ~ " << platform::Utf8FromUtf16(c.name);
  }
  // Many stars against a long name stay quick (each pair is decided once).
  EXPECT_FALSE(platform::MatchesWildcard(std::u16string(60, u'*') + u"b", std::u16string(250, u'a')));
}

class FindTest : public KernelTest {
 protected:
  // The base set-up runs first, as PutFolder and PutFile belong to it. The contents have the
  // lengths 1, 2, 3 and 0, so a size can be traced to its file, and B.TXT is in capitals to test
  // order and case.
  void SetUp() override {
    KernelTest::SetUp();
    PutFolder("C:\\dir");
    PutFile("C:\\dir\\a.txt", "1");
    PutFile("C:\\dir\\B.TXT", "22");
    PutFile("C:\\dir\\c.doc", "333");
    PutFile("C:\\dir\\noext", "");
    PutFolder("C:\\dir\\sub");
  }

  // The names a search reports, in order; "!<error>" when it fails.
  static std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(W(pattern).c_str(), &data);
    // A search that cannot start yields a single entry, such as "!2" when nothing matches.
    if (find == INVALID_HANDLE_VALUE) return {"!" + std::to_string(GetLastError())};
    // FindFirstFileW has already delivered the first entry, so it is recorded before the next one
    // is requested.
    do {
      names.push_back(platform::Utf8FromUtf16(data.cFileName));
    } while (FindNextFileW(find, &data));
    // The regular end is itself reported as an error. Any other error is added to the list, which
    // makes the caller's comparison fail; it has to be read before FindClose can change it.
    if (GetLastError() != ERROR_NO_MORE_FILES) names.push_back("!end " + std::to_string(GetLastError()));
    EXPECT_TRUE(FindClose(find));
    return names;
  }
};

using NameList = std::vector<std::string>;

// The order ignores case: "B.TXT" comes between "a.txt" and "c.doc", where a plain byte comparison
// would put it first. Error 2 means that the folder exists but nothing matched, 3 that the part
// before the pattern is not an existing folder, and 123 that a wildcard stands in a part other
// than the last.
TEST_F(FindTest, PatternsSelectNamesInOrder) {
  const struct {
    const char* pattern;
    NameList names;
  } cases[] = {
      {"C:\\dir\\*", {".", "..", "a.txt", "B.TXT", "c.doc", "noext", "sub"}},
      {"C:\\dir\\*.*", {".", "..", "a.txt", "B.TXT", "c.doc", "noext", "sub"}},
      {"C:\\DIR\\*.txt", {"a.txt", "B.TXT"}},
      {"C:/dir/*.", {".", "..", "noext", "sub"}},
      {"C:\\dir\\?.doc", {"c.doc"}},
      {"C:\\dir\\SUB", {"sub"}},
      {"C:\\dir\\sub\\*", {".", ".."}},
      {"C:\\dir\\*.pdf", {"!2"}},
      {"C:\\nowhere\\*", {"!3"}},
      {"C:\\dir\\a.txt\\*", {"!3"}},
      {"C:\\dir\\", {"!2"}},
      {"C:\\d*\\a.txt", {"!123"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;
}

TEST_F(FindTest, RelativeSearchesUseTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\dir"));
  EXPECT_EQ(Names("*.doc"), NameList{"c.doc"});
  // A drive letter without a separator means that drive's current directory, so this gives the
  // same result as the plain pattern.
  EXPECT_EQ(Names("C:*.doc"), NameList{"c.doc"});
  EXPECT_EQ(Names("sub"), NameList{"sub"});
}

// A root has no parent, so "." and ".." are left out even though "*" matches them elsewhere.
TEST_F(FindTest, DriveRootsHaveNoDotEntries) { EXPECT_EQ(Names("C:\\*"), (NameList{"dir", "Windows"})); }

TEST_F(FindTest, DataDescribesEachEntry) {
  // The link is made directly on the host and points to a real folder, the case in which following
  // it would show a directory.
  ASSERT_EQ(symlink(HostPath("C:\\dir\\sub").c_str(), HostPath("C:\\dir\\link").c_str()), 0);
  ASSERT_TRUE(SetFileAttributesA("C:\\dir\\B.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("C:\\dir\\*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // Keyed by name so that the checks do not depend on order. Looking up an absent name gives a
  // zeroed record, which the attribute checks would notice.
  std::map<std::string, WIN32_FIND_DATAA> entries;
  do {
    entries[data.cFileName] = data;
  } while (FindNextFileA(find, &data));
  FindClose(find);

  EXPECT_EQ(entries["."].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(entries["sub"].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(entries["sub"].nFileSizeLow, 0u);
  EXPECT_EQ(entries["c.doc"].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(entries["c.doc"].nFileSizeLow, 3u);
  // Setting attributes replaces the whole set: the archive attribute that c.doc still has is gone
  // here.
  EXPECT_EQ(entries["B.TXT"].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  // No 8.3 name is offered, even for an entry that has other data to report.
  EXPECT_EQ(entries["B.TXT"].cAlternateFileName[0], 0);
  EXPECT_NE(platform::FileTimeValue(entries["a.txt"].ftLastWriteTime), 0u);
  // A link is never reported as a folder, so tree walks do not follow it.
  EXPECT_EQ(entries["link"].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
}

// The name is stored as UTF-8 (C3 A9 for the accented letter) but travels through the ANSI calls
// as the single byte E9. The pattern has the capital, C9, so conversion and case folding must work
// together.
TEST_F(FindTest, AnsiNamesUseTheCodePage) {
  PutFile("C:\\dir\\caf\xc3\xa9.txt", "");
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("C:\\dir\\CAF\xc9.*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "caf\xe9.txt");
  EXPECT_FALSE(FindNextFileA(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  // The first close ended the handle, so a second one is refused.
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FindTest, NamesDeletedDuringASearchAreSkipped) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"C:\\dir\\*.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"a.txt");
  // B.TXT, the second match, is removed while the search stands on the first. The next step must
  // end the search rather than report an entry that is gone.
  ASSERT_TRUE(DeleteFileA("C:\\dir\\b.txt"));
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(find);
}

}  // namespace
