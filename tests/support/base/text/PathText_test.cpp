/*
 * Checks the path helpers: joining, taking a path apart, finding its folder, making it absolute
 * and removing system prefixes. Some work on the text alone, while GetPathFolder and
 * IsDirectoryPath also depend on what exists, so their tests create files and folders first.
 * Relative names depend on the current directory, which CCurrentDirectory changes for the length
 * of a scope. Several tests repeat on a Japanese system, where the second byte of a character can
 * equal a backslash.
 */
#include "support/base/text/PathText.h"

#include <gtest/gtest.h>

#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "support/system/files/CCurrentDirectory.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;
using vqxtest::T;
using vqxtest::tstring;
using vqxtest::Utf8;

struct JoinCase {
  const char* folder;
  const char* name;
  const char* joined;
};

// Takes the count separately because the array arrives as a pointer, which has lost its size.
void CheckJoins(const JoinCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const JoinCase& c = cases[i];
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    TCHAR out[MAX_PATH];
    EXPECT_EQ(Utf8(JoinPath(T(c.folder).c_str(), T(c.name).c_str(), out)), c.joined);
  }
}

// A name with a drive or a backslash in it replaces the folder altogether: "sub\a.txt" comes back
// alone, not below C:\dir. An empty folder adds no backslash, which would turn the name into a
// path from the root.
TEST_F(FileTest, JoinPathAddsOneBackslashUnlessTheNameIsAPath) {
  const JoinCase cases[] = {
      {"C:\\dir", "a.txt", "C:\\dir\\a.txt"}, {"C:\\dir\\", "a.txt", "C:\\dir\\a.txt"},
      {"C:\\", "a.txt", "C:\\a.txt"},         {"", "a.txt", "a.txt"},
      {"C:\\dir", "D:a.txt", "D:a.txt"},      {"C:\\dir", "sub\\a.txt", "sub\\a.txt"},
      {"C:\\dir", "*.*", "C:\\dir\\*.*"},     {"\\\\srv\\share", "a", "\\\\srv\\share\\a"},
  };
  CheckJoins(cases, std::size(cases));
}

TEST_F(FileTest, JoinPathOnADoubleByteSystemSeesTrailBytesAsPartOfTheirCharacter) {
  UseJapaneseSystem();
  // In code page 932 "表" and "ソ" end in the byte of '\'.
  const JoinCase cases[] = {
      {"C:\\表", "a.txt", "C:\\表\\a.txt"},
      {"C:\\ソ\\", "a.txt", "C:\\ソ\\a.txt"},
      {"C:\\dir", "表.txt", "C:\\dir\\表.txt"},
  };
  CheckJoins(cases, std::size(cases));
}

TEST_F(FileTest, JoinPathNeverCutsAPathThatDoesNotFit) {
  // The folder has 253 characters. "\name.txt" would bring it to 262, too many for MAX_PATH (260
  // with the terminator), but "\n.txt" makes 259 and just fits.
  const tstring folder = T("C:\\" + std::string(250, 'f'));
  TCHAR out[MAX_PATH];
  // Stale text shows that a failed join empties the buffer instead of leaving it as it was.
  _tcscpy(out, TEXT("stale"));
  EXPECT_EQ(Utf8(JoinPath(folder.c_str(), T("name.txt").c_str(), out)), "");
  EXPECT_EQ(Utf8(JoinPath(folder.c_str(), T("n.txt").c_str(), out)), Utf8(folder.c_str()) + "\\n.txt");
}

// Callers may pass the same buffer as input and output, so the join must not overwrite a part it
// has yet to read.
TEST_F(FileTest, JoinPathMayWriteOverEitherInput) {
  TCHAR folder[MAX_PATH];
  _tcscpy(folder, TEXT("C:\\dir"));
  JoinPath(folder, TEXT("a.txt"), folder);
  EXPECT_EQ(Utf8(folder), "C:\\dir\\a.txt");
  TCHAR name[MAX_PATH];
  _tcscpy(name, TEXT("b.txt"));
  JoinPath(TEXT("C:\\x"), name, name);
  EXPECT_EQ(Utf8(name), "C:\\x\\b.txt");
}

// The extension starts at the last dot of the file name, so the dot in the folder "a.b" does not
// count and "x.tar.gz" keeps "x.tar" as its title. A name that begins with its one dot is all
// extension and has an empty title.
TEST_F(FileTest, PartsOfAPath) {
  const struct {
    const char* path;
    const char* name;
    const char* extension;
    const char* title;
  } cases[] = {
      {"C:\\a\\b.txt", "b.txt", ".txt", "b"},
      {"b.txt", "b.txt", ".txt", "b"},
      {"C:\\a.b\\c", "c", "", "c"},
      {"C:\\a\\x.tar.gz", "x.tar.gz", ".gz", "x.tar"},
      {"C:\\a\\", "", "", ""},
      {"C:\\a\\.hidden", ".hidden", ".hidden", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const tstring path = T(c.path);
    EXPECT_EQ(Utf8(GetFileNamePart(path.c_str())), c.name);
    EXPECT_EQ(Utf8(GetExtensionPart(path.c_str())), c.extension);
    TCHAR title[MAX_PATH];
    EXPECT_EQ(Utf8(GetFileTitlePart(path.c_str(), title)), c.title);
  }
}

TEST_F(FileTest, PartsOfADoubleBytePath) {
  UseJapaneseSystem();
  const tstring path = T("C:\\表\\ソ.表");
  EXPECT_EQ(Utf8(GetFileNamePart(path.c_str())), "ソ.表");
  EXPECT_EQ(Utf8(GetExtensionPart(path.c_str())), ".表");
  TCHAR title[MAX_PATH];
  EXPECT_EQ(Utf8(GetFileTitlePart(path.c_str(), title)), "ソ");
}

TEST_F(FileTest, PathFolderComesFromTheFullPath) {
  // The second file also brings C:\d into being; the rows that expect C:\d to be its own folder
  // need it to exist.
  PutFile("C:\\file.txt", "x");
  PutFile("C:\\d\\f.txt", "x");
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\file.txt", "C:\\"},  // a file in the root keeps the root's backslash
      {"C:\\d\\f.txt", "C:\\d"},
      {"C:\\d", "C:\\d"},  // a folder is its own folder
      {"C:\\d\\", "C:\\d\\"},
      {"C:\\d\\..\\d\\f.txt", "C:\\d"},
      {"C:\\missing\\x.txt", "C:\\missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TCHAR out[MAX_PATH];
    EXPECT_EQ(Utf8(GetPathFolder(T(c.path).c_str(), out)), c.folder);
  }
  CCurrentDirectory inFolder(TEXT("C:\\d"));
  TCHAR out[MAX_PATH];
  EXPECT_EQ(Utf8(GetPathFolder(TEXT("f.txt"), out)), "C:\\d") << "a relative name is in the current folder";
}

TEST_F(FileTest, CurrentDirectoryScopeChangesBack) {
  PutFolder("C:\\work");
  TCHAR before[MAX_PATH];
  GetFullPath(TEXT("."), before, MAX_PATH);
  {
    // The inner block ends the object's life, so the old directory is back before "after" is read.
    CCurrentDirectory scope(TEXT("C:\\work"));
    TCHAR inside[MAX_PATH];
    GetFullPath(TEXT("x"), inside, MAX_PATH);
    EXPECT_EQ(Utf8(inside), "C:\\work\\x");
  }
  TCHAR after[MAX_PATH];
  GetFullPath(TEXT("."), after, MAX_PATH);
  EXPECT_EQ(Utf8(after), Utf8(before));
}

TEST_F(FileTest, DirectoryPathsEndInABackslashOrExist) {
  PutFile("C:\\f.txt", "x");
  PutFolder("C:\\d");
  EXPECT_FALSE(IsDirectoryPath(TEXT("")));
  EXPECT_FALSE(IsDirectoryPath(nullptr));
  // A final backslash is enough, even when nothing exists there; without one, the path must name
  // an existing folder.
  EXPECT_TRUE(IsDirectoryPath(TEXT("C:\\nothing\\")));
  EXPECT_TRUE(IsDirectoryPath(TEXT("C:\\d")));
  EXPECT_FALSE(IsDirectoryPath(TEXT("C:\\f.txt")));
  EXPECT_FALSE(IsDirectoryPath(TEXT("C:\\missing")));
  UseJapaneseSystem();
  EXPECT_FALSE(IsDirectoryPath(T("C:\\missing表").c_str())) << "a trail byte is no backslash";
}

TEST_F(FileTest, FullPathResolvesDotsAndRefusesWhatDoesNotFit) {
  TCHAR out[MAX_PATH];
  // The result counts characters without the terminator. "C:\a\c" has 6, so the buffer of 6 below
  // is one too small and gives 0 and an empty text.
  EXPECT_EQ(GetFullPath(TEXT("C:\\a\\.\\b\\..\\c"), out, MAX_PATH), 6);
  EXPECT_EQ(Utf8(out), "C:\\a\\c");
  EXPECT_EQ(GetFullPath(TEXT("C:\\a\\c"), out, 6), 0);
  EXPECT_EQ(Utf8(out), "");
  EXPECT_EQ(GetFullPath(TEXT(""), out, MAX_PATH), 0);
}

// The UNC prefix goes together with its backslash, in either case, so the server name comes first
// with no backslashes before it. A plain "\\srv" path is left alone.
TEST_F(FileTest, StripNtPathPrefixSkipsTheSystemsPrefixes) {
  const struct {
    const char* path;
    const char* rest;
  } cases[] = {
      {"\\\\?\\UNC\\srv\\share", "srv\\share"},
      {"\\\\?\\unc\\srv", "srv"},
      {"!\\??\\C:\\x", "C:\\x"},
      {"\\\\?\\C:\\x", "C:\\x"},
      {"\\??\\C:\\x", "C:\\x"},
      {"C:\\x", "C:\\x"},
      {"\\\\srv\\share", "\\\\srv\\share"},
  };
  for (const auto& c : cases) {
    const tstring path = T(c.path);
    EXPECT_EQ(Utf8(StripNtPathPrefix(path.c_str())), c.rest) << c.path;
  }
}

TEST_F(FileTest, ModulePathsAndTheProgramFolder) {
  TCHAR path[MAX_PATH];
  const int length = GetModuleFilePath(nullptr, path, MAX_PATH);
  ASSERT_GT(length, 3);
  EXPECT_EQ(_tcslen(path), static_cast<size_t>(length));
  EXPECT_NE(Utf8(path).find("test_support_"), std::string::npos);

  TCHAR cut[6];
  // Unlike JoinPath and GetFullPath, this one cuts: five characters and the terminator fill the
  // buffer, and the result is the cut length.
  EXPECT_EQ(GetModuleFilePath(nullptr, cut, 6), 5);
  EXPECT_EQ(Utf8(cut), Utf8(path).substr(0, 5));

  WCHAR wide[MAX_PATH];
  EXPECT_EQ(GetModuleFilePathW(nullptr, wide, MAX_PATH), length);

  TCHAR folder[MAX_PATH];
  const int folderLength = GetExeFolder(folder);
  // Stops the test on an empty folder, since folderLength - 1 is used as an index below.
  ASSERT_GT(folderLength, 0);
  // The folder is the program's path less its file name, with the final backslash kept so that a
  // name can follow directly.
  EXPECT_EQ(Utf8(folder), Utf8(path).substr(0, Utf8(path).size() - Utf8(GetFileNamePart(path)).size()));
  EXPECT_EQ(folder[folderLength - 1], TEXT('\\'));
}

TEST_F(FileTest, SystemDirPathAndEmptyWideText) {
  TCHAR out[MAX_PATH];
  EXPECT_EQ(Utf8(MakeSystemDirPath(TEXT("x.dll"), out)), "C:\\Windows\\System32\\x.dll");
  EXPECT_TRUE(IsEmptyStringW(nullptr));
  EXPECT_TRUE(IsEmptyStringW(u""));
  EXPECT_FALSE(IsEmptyStringW(u"a"));
}

}  // namespace
