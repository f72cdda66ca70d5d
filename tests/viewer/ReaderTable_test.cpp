// The viewer's binding of the reader library: loaded from the printer-driver
// folder of the test machine (the real library, or one that lacks most
// functions), shared by its users, freed by the last, and called through.
#include "viewer/ReaderTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/CDll.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/DriverPaths.h"
#include "testing/SpoolJobs.h"
#include "tests/viewer/reader_fixture.h"

namespace {

// The key under HKEY_CURRENT_USER whose DataDir value GetDataFilePath takes its folder from. The
// last test creates it itself, because it first needs the state without a folder.
constexpr char kProductKey[] = "Software\\Quillmark Software\\Vellumpage";

using ReaderTableTest = vqxtest::ReaderLibraryTest;

TEST_F(ReaderTableTest, BindsEveryEntryByItsNameFromTheDriverFolder) {
  InstallReader();
  EXPECT_FALSE(ReaderTable{}.IsLoaded());
  // The result is the number of users after the call, so 1 means this call did the loading and 0
  // would mean that it failed.
  ASSERT_EQ(AcquireReaderLibrary(), 1);
  const ReaderTable* table = GetReaderTable();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsLoaded());
  EXPECT_EQ(Reports(), "");
  char expected[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath("vqxdes1a.dll", expected), 0);
  EXPECT_STREQ(table->dll->GetName(), expected);
  const HMODULE module = table->dll->GetHandle();
// The field name is also turned into the string handed to GetProcAddress, so a field bound to a
// neighbour's function shows up. The null check is needed beside it: for a function the library
// lacks, both sides would be null and compare equal.
#define EXPECT_BOUND(name)                                                                   \
  EXPECT_EQ(reinterpret_cast<FARPROC>(table->name), GetProcAddress(module, #name)) << #name; \
  EXPECT_NE(table->name, nullptr) << #name;
  VQ_READER_TABLE_ENTRIES(EXPECT_BOUND)
#undef EXPECT_BOUND
}

// The use count runs 1, 2, 1, 0 here. The table pointer has to stay the same as long as the count
// is above zero, because users may hold on to it between calls.
TEST_F(ReaderTableTest, OneLoadServesEveryUserAndTheLastReleaseFreesIt) {
  InstallReader();
  EXPECT_FALSE(ReaderModuleLoaded());
  ASSERT_EQ(AcquireReaderLibrary(), 1);
  const ReaderTable* first = GetReaderTable();
  EXPECT_EQ(AcquireReaderLibrary(), 2);
  EXPECT_EQ(GetReaderTable(), first) << "the same table";
  EXPECT_EQ(first->dll->UseCount().Get(), 2);

  ReleaseReaderLibrary();
  EXPECT_EQ(GetReaderTable(), first);
  EXPECT_TRUE(ReaderModuleLoaded());
  ReleaseReaderLibrary();
  EXPECT_EQ(GetReaderTable(), nullptr);
  EXPECT_FALSE(ReaderModuleLoaded()) << "freed with the last use";
  ReleaseReaderLibrary();  // without a table: nothing
  EXPECT_EQ(GetReaderTable(), nullptr);

  // A surplus release must not drive the count below zero. If it did, this acquire would not come
  // back with 1.
  EXPECT_EQ(AcquireReaderLibrary(), 1) << "loaded anew";
  EXPECT_TRUE(GetReaderTable()->IsLoaded());
}

TEST_F(ReaderTableTest, CallsReachTheLibraryOnAJob) {
  InstallReader();
  WriteMachineFile("C:\\job.spl", fixtures::TextPagesJob(3));
  ASSERT_EQ(AcquireReaderLibrary(), 1);

  HVQFILE file = vq::VqOpenFile("C:\\job.spl", 1, 0);
  ASSERT_NE(file, nullptr) << Reports();
  EXPECT_EQ(vq::VqGetNumPages(file, 1), 3);
  EXPECT_STREQ(vq::VqGetJobName(file), "Benchmark");
  EXPECT_STREQ(vq::VqGetFileName(file), "C:\\job.spl");
  // Deleting marks the page rather than renumbering the job: page 1 can still be asked about
  // afterwards, and the count asked for with 0 leaves it out, 3 - 1 = 2.
  EXPECT_EQ(vq::VqDeletePage(file, 1), 1);
  EXPECT_TRUE(vq::VqIsDeletedPage(file, 1));
  EXPECT_EQ(vq::VqGetNumPages(file, 0), 2);
  // A successful call hands back the file it was given, which sets it apart from the null that an
  // unbound entry yields.
  EXPECT_EQ(vq::VqEnableXorReduction(file, 0), file);
  EXPECT_EQ(vq::VqEnablePathEscapes(file, 0), file);

  // The target has the proportions of US Letter, 8.5 by 11 inches at 100 units an inch. The
  // placement comes back in the job's own resolution, 8.5 * 300 = 2550 wide, with one unit allowed
  // for rounding.
  const RECT target{0, 0, 850, 1100};
  RECT placement{}, device{};
  vq::VqScalePage(file, 0, &target, 1, &placement, &device);
  EXPECT_NEAR(placement.right - placement.left, 2550, 1) << "US Letter at 300 dpi";
  EXPECT_GT(device.right, device.left);
  EXPECT_LE(device.right, target.right);
  vq::VqScalePage(file, 0, &target, 1, nullptr, nullptr);  // outputs are optional
  vq::VqCloseFile(file);
  EXPECT_EQ(Reports(), "");
}

// Each attempt loads again and says why it failed; nothing stays behind, and
// every call gives its neutral value.
TEST_F(ReaderTableTest, AMissingLibraryIsReportedAtEachAttemptAndLeavesNoTable) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath("vqxdes1a.dll", path), 0);
  const std::string expected = path;
  // The log is not cleared between the rounds, so its size must equal the attempt number: a
  // failure that was remembered instead of tried again would leave it at 1.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(AcquireReaderLibrary(), 0);
    EXPECT_EQ(GetReaderTable(), nullptr);
    ASSERT_EQ(platform::MessageBoxLog().size(), static_cast<size_t>(attempt));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The rest of the message may differ.
    EXPECT_EQ(platform::MessageBoxLog().back().text.rfind("The library " + expected + " could not be loaded", 0), 0u)
        << Reports();
  }
  EXPECT_FALSE(ReaderModuleLoaded());
  EXPECT_EQ(vq::VqOpenFile("C:\\job.spl", 0, 0), nullptr);
  EXPECT_EQ(vq::VqGetNumPages(nullptr, 1), 0);
  // The rectangles start with nonzero values, so that zeros afterwards prove the wrapper wrote
  // them although no library was called.
  RECT placement{1, 2, 3, 4}, device{5, 6, 7, 8};
  vq::VqScalePage(nullptr, 0, nullptr, 1, &placement, &device);
  EXPECT_EQ(placement.right, 0);
  EXPECT_EQ(device.left | device.top | device.right | device.bottom, 0);

  InstallReader();
  EXPECT_EQ(AcquireReaderLibrary(), 1) << "tried again once it is there";
}

// The library lies beside this program too, where a bare name would find it:
// without a driver folder it is not looked for elsewhere.
TEST_F(ReaderTableTest, WithoutADriverFolderNothingIsLoaded) {
  InstallReader();
  MutableProductInfo().Environment = "Windows Nowhere";  // the spooler knows no such environment
  EXPECT_EQ(AcquireReaderLibrary(), 0);
  EXPECT_EQ(GetReaderTable(), nullptr);
  EXPECT_FALSE(ReaderModuleLoaded());
  // Without a driver folder there is no full path to report, so the message carries the bare file
  // name.
  EXPECT_EQ(Reports().rfind("The library vqxdes1a.dll could not be loaded", 0), 0u) << Reports();
}

TEST_F(ReaderTableTest, AFileThatIsNoLibraryIsReportedAndFreed) {
  // The file has the right name in the right place, so the search succeeds and it is the load
  // itself that fails.
  std::ofstream(driverFolder_ + "/vqxdes1a.so") << "not a shared object";
  EXPECT_EQ(AcquireReaderLibrary(), 0);
  EXPECT_EQ(GetReaderTable(), nullptr);
  EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << Reports();
}

TEST_F(ReaderTableTest, MissingEntriesStayNullAndTheirCallsAreNotMade) {
  // This library loads but exports only some of the functions. Acquiring it still counts as
  // success, so callers cannot take a loaded table to mean that each entry is set.
  Install(VQX_PARTIAL_READER, "vqxdes1a.so");
  ASSERT_EQ(AcquireReaderLibrary(), 1);
  const ReaderTable* table = GetReaderTable();
  EXPECT_EQ(Reports(), "") << "a missing entry is no error";
  EXPECT_NE(table->VqOpenFile, nullptr);
  EXPECT_EQ(table->VqScalePage, nullptr);
  EXPECT_EQ(table->VqEnableXorReduction, nullptr);

  HVQFILE file = vq::VqOpenFile("C:\\any.spl", 0, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(vq::VqGetNumPages(file, 1), 2);
  // Null here means that the call was not made; with the full library the same call returns the
  // file.
  EXPECT_EQ(vq::VqEnableXorReduction(file, 0), nullptr);
  EXPECT_EQ(vq::VqEnablePathEscapes(file, 0), nullptr);
  EXPECT_EQ(vq::VqDeletePage(file, 0), 0);
  EXPECT_STREQ(vq::VqGetJobName(file), "") << "a string as the reader gives for no file";
  const RECT target{0, 0, 100, 100};
  RECT placement{1, 2, 3, 4}, device{5, 6, 7, 8};
  vq::VqScalePage(file, 0, &target, 1, &placement, &device);
  // The fields are joined with OR, so a single one left at its old value makes the result nonzero.
  EXPECT_EQ(placement.left | placement.top | placement.right | placement.bottom, 0);
  EXPECT_EQ(device.left | device.top | device.right | device.bottom, 0);
  vq::VqCloseFile(file);
}

TEST_F(ReaderTableTest, DataFilePathsLieInTheDataFolderWithTheExtension) {
  EXPECT_STREQ(GetDataFilePath("blank").GetString(), "") << "no data folder, no path";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // An array rather than a pointer, so that sizeof gives the 7 characters and the terminating
  // null, 8 bytes, as a REG_SZ value should be stored.
  const char folder[] = "C:\\Data";
  ASSERT_EQ(RegSetValueExA(key, "DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // The extension is added unless the name already ends in it, in either case, with something
  // before it. So X.VQ stays as it is, while a bare .vq counts as a name and gets a second one. An
  // empty or null name gives no path at all.
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"blank", "C:\\Data\\blank.vq"},
      {"X.VQ", "C:\\Data\\X.VQ"},
      {"job.Vq", "C:\\Data\\job.Vq"},
      {".vq", "C:\\Data\\.vq.vq"},
      {"a.v", "C:\\Data\\a.v.vq"},
      {"job.vqx", "C:\\Data\\job.vqx.vq"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetDataFilePath(c.name).GetString(), c.path) << (c.name ? c.name : "null");
  // MAX_PATH is 260, so the name has 250 characters. With the 8 of the folder and its backslash
  // that makes 258, which would still fit; the 3 of the extension bring it to 261, which does not.
  EXPECT_STREQ(GetDataFilePath(std::string(MAX_PATH - 10, 'n').c_str()).GetString(), "") << "too long: not cut";
}

}  // namespace
