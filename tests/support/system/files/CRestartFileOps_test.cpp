/*
 * Checks how renames and deletions put off until the next restart are recorded, on both families
 * of Windows. On NT, what CRestartFileOps schedules ends up in a multi-string registry value, and
 * GetFirstPending and GetNextPending walk that value pair by pair. Once UseWindows has chosen
 * win98, the same calls write to wininit.ini instead, and RenameLines turns that file into a list
 * the tests can compare. Several expectations depend on UNICODE, because the two builds differ in
 * what they can do with wininit.ini.
 */
#include "support/system/files/CRestartFileOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "support/system/files/ProductFolders.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using vqxtest::Utf8;

const char kWininit[] = "C:\\Windows\\wininit.ini";

// The lines of section [rename] of wininit.ini, as the file holds them.
std::vector<std::string> RenameLines(const std::string& content) {
  // Order and repeated keys are kept. A lookup by key would show just one of several NUL= lines,
  // and the 9x tests below depend on seeing them all.
  std::vector<std::string> lines;
  bool inRename = false;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A last line without a line feed runs to the end of the content; start then becomes size + 1
    // and the loop ends.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    // The carriage return has to go before the header test, or "[rename]\r" would not match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Any other section header switches collecting off again.
      inRename = line == "[rename]";
    } else if (inRename && !line.empty()) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

TEST_F(RegistryTest, NtRecordsOperationsAsPendingPairs) {
  CRestartFileOps ops;
  PutFile("C:\\Old\\a.dll", "a");
  EXPECT_TRUE(ops.ScheduleRename(TEXT("C:\\Old\\a.dll"), TEXT("C:\\New\\a.dll")));
  // b.dll is never created here: a deletion can be scheduled for a file that does not exist.
  EXPECT_TRUE(ops.ScheduleDelete(TEXT("C:\\Old\\b.dll")));
  EXPECT_TRUE(Exists("C:\\Old\\a.dll")) << "nothing happens before the restart";

  LPCTSTR source = nullptr, destination = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(ops.GetFirstPending(&source, &destination, &size));
  EXPECT_EQ(Utf8(source), "C:\\Old\\a.dll");
  EXPECT_EQ(Utf8(destination), "C:\\New\\a.dll") << "the replace mark and prefix are gone";
  // The raw value is fetched to check its type and to compare its length with the size reported by
  // GetFirstPending. That size counts bytes of the text as the caller sees it, so the 8-bit build
  // gets half of the stored UTF-16 length.
  DWORD type = 0;
  std::string stored;
  ASSERT_TRUE(HasValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                       "PendingFileRenameOperations", &type, &stored));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
#ifdef UNICODE
  EXPECT_EQ(size, stored.size());
#else
  EXPECT_EQ(size, stored.size() / 2) << "one byte a character in the 8-bit build";
#endif
  ASSERT_TRUE(ops.GetNextPending(&source, &destination));
  EXPECT_EQ(Utf8(source), "C:\\Old\\b.dll");
  EXPECT_EQ(destination, nullptr) << "a deletion";
  // Asking again after the end must keep failing. Both pointers are set to "x" before each call,
  // so the nulls prove that the failing call itself cleared them.
  for (int i = 0; i < 3; ++i) {
    source = destination = TEXT("x");
    EXPECT_FALSE(ops.GetNextPending(&source, &destination));
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(destination, nullptr);
  }
}

TEST_F(RegistryTest, APendingListWithoutTerminatorsEndsCleanly) {
  // The length is given because the text holds NULs. Two paths of 8 characters with two NULs
  // between them make 18, and 19 takes in the literal's own closing NUL. The first path is
  // followed by an empty destination, the second by neither a destination nor the end mark of the
  // list.
  const std::string list = vqxtest::Utf16Bytes(std::string("\\??\\C:\\x\0\0\\??\\C:\\y", 19), false);
  Put(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations",
      REG_MULTI_SZ, list.data(), list.size());
  CRestartFileOps ops;
  LPCTSTR source = nullptr, destination = nullptr;
  // The size is optional: a null pointer is accepted for it.
  ASSERT_TRUE(ops.GetFirstPending(&source, &destination, nullptr));
  EXPECT_EQ(Utf8(source), "C:\\x");
  EXPECT_EQ(destination, nullptr);
  ASSERT_TRUE(ops.GetNextPending(&source, &destination));
  EXPECT_EQ(Utf8(source), "C:\\y");
  EXPECT_EQ(destination, nullptr);
  EXPECT_FALSE(ops.GetNextPending(&source, &destination));
}

TEST_F(RegistryTest, Windows9xDeletesThroughNulLines) {
  // The Windows version is switched before the object is built, so that nothing the constructor
  // may look up belongs to NT.
  UseWindows("win98");
  CRestartFileOps ops;
  EXPECT_EQ(Utf8(ops.GetWininitPath()), kWininit);
  // The line already in the section belongs to somebody else and must come through every rewrite,
  // in its place.
  PutFile(kWininit, "[rename]\r\nC:\\KEEP.DLL=C:\\NEW.DLL\r\n");
  EXPECT_TRUE(ops.ScheduleDelete(TEXT("C:\\Program Files\\One.dll")));
  // The results are kept and judged below, since the two builds expect different ones.
  const bool second = ops.ScheduleDelete(TEXT("C:\\TWO.DLL"));
  const bool third = ops.ScheduleDelete(TEXT("C:\\THREE.DLL"));
#ifdef UNICODE
  // The UTF-16 build cannot rewrite the file and takes the numbered key
  // back: only the first deletion is recorded.
  EXPECT_FALSE(second);
  EXPECT_FALSE(third);
  EXPECT_EQ(RenameLines(Content(kWininit)),
            (std::vector<std::string>{"C:\\KEEP.DLL=C:\\NEW.DLL", "NUL=C:\\Program Files\\One.dll"}));
#else
  EXPECT_TRUE(second);
  EXPECT_TRUE(third);
  // All three deletions end up under the plain key NUL, one line each and in the order they were
  // scheduled.
  EXPECT_EQ(RenameLines(Content(kWininit)),
            (std::vector<std::string>{"C:\\KEEP.DLL=C:\\NEW.DLL", "NUL=C:\\Program Files\\One.dll", "NUL=C:\\TWO.DLL",
                                      "NUL=C:\\THREE.DLL"}));
#endif
  // The pending list is empty although wininit.ini holds scheduled work: the two query methods do
  // not report that file.
  LPCTSTR source = nullptr, destination = nullptr;
  EXPECT_FALSE(ops.GetFirstPending(&source, &destination, nullptr)) << "nothing pending on 9x";
}

TEST_F(RegistryTest, Windows9xTakesTheFirstFreeNumber) {
  UseWindows("win98");
  // NUL and NUL1 are taken, so the search has to arrive at NUL2. NUL02 is there to catch a
  // comparison by number instead of by text.
  PutFile(kWininit, "[rename]\r\nNUL=C:\\A\r\nNUL1=C:\\LEFT\r\nNUL02=C:\\ODD\r\n");
  CRestartFileOps ops;
  const bool done = ops.ScheduleDelete(TEXT("C:\\B"));
#ifdef UNICODE
  // The numbered key was taken back, so the section reads exactly as it did before the call.
  EXPECT_FALSE(done);
  EXPECT_EQ(RenameLines(Content(kWininit)), (std::vector<std::string>{"NUL=C:\\A", "NUL1=C:\\LEFT", "NUL02=C:\\ODD"}));
#else
  EXPECT_TRUE(done);
  EXPECT_EQ(RenameLines(Content(kWininit)),
            (std::vector<std::string>{"NUL=C:\\A", "NUL1=C:\\LEFT", "NUL02=C:\\ODD", "NUL=C:\\B"}))
      << "NUL2 was free: NUL02 is another key";
#endif
}

TEST_F(RegistryTest, Windows9xRenamesThroughTheRenameSection) {
  UseWindows("win98");
  PutFile("C:\\Temp\\~VQX1.TMP", "new");
  CRestartFileOps ops;
  EXPECT_TRUE(ops.ScheduleRename(TEXT("C:\\Temp\\~VQX1.TMP"), TEXT("C:\\Windows\\System\\vqx.dll")));
  // The line has the destination on the left and the source on the right, the reverse of the
  // argument order of ScheduleRename.
  EXPECT_EQ(RenameLines(Content(kWininit)),
            (std::vector<std::string>{"C:\\Windows\\System\\vqx.dll=C:\\Temp\\~VQX1.TMP"}));
  EXPECT_FALSE(Exists("C:\\Windows\\System\\vqx.dll")) << "the placeholder is gone again";
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, "Software\\Quillmark Software\\Vellumpage\\Rename"))
      << "no short names here, so no long name to give back";
}

TEST_F(RegistryTest, RenamesForTheHousekeepingAreListed) {
  const char kRename[] = "Software\\Quillmark Software\\Vellumpage\\Rename";
  // The short path becomes the value's name and the long one its data.
  EXPECT_TRUE(AddUninstallRenameEntry(TEXT("C:\\PROGRA~1\\VQX1-2K.DLL"), TEXT("C:\\Program Files\\vqx1-2K.dll")));
  EXPECT_EQ(StringOf(HKEY_LOCAL_MACHINE, kRename, "C:\\PROGRA~1\\VQX1-2K.DLL"), "C:\\Program Files\\vqx1-2K.dll");
  // A null long name is refused, and no value may be left behind for it.
  EXPECT_FALSE(AddUninstallRenameEntry(TEXT("C:\\A"), nullptr));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kRename, "C:\\A"));
}

}  // namespace
