// Opening spool files: what opens, what is refused with which report, and
// that a refused file is left as it was (or deleted, in delete mode).
#include "reader/file/CVqFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/base/error.h"
#include "platform/user/messagebox.h"
#include "testing/SpoolJobs.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// All options but the format version keep their defaults, so jobs built from the result differ
// from a default job by their version alone.
JobOptions Version(uint32_t formatVersion) {
  JobOptions options;
  options.formatVersion = formatVersion;
  return options;
}

TEST_F(VqFileTest, JobsOfEveryTrailerFormOpenWithTheirNamesAndPages) {
  const struct {
    const char* name;
    JobOptions options;
    TrailerLayout layout;
  } cases[] = {
      {"v12", Version(12), TrailerLayout::Auto},
      {"v9 bare offset", Version(9), TrailerLayout::BareOffset},
      {"v8 back-linked", Version(8), TrailerLayout::Auto},
      {"v4 no-format TOC", Version(4), TrailerLayout::Auto},
  };
  for (const auto& c : cases) {
    TrailerContents trailer;
    trailer.layout = c.layout;
    trailer.jobName = "Quarterly report";
    trailer.moduleName = "WINWORD";
    trailer.printToFile = "C:\\out.prn";
    trailer.opaqueString = "opaque";
    CLoggingFile file;
    // Page 1 is marked deleted by the last argument of PagesJob. GetNumPages(1) still counts it
    // and gives 3; GetNumPages(0) leaves it out and gives 2 where the TOC has page flags. The
    // assertion ends the test on failure, since the getters below say nothing about a file that
    // did not open.
    ASSERT_TRUE(file.Open(Put(PagesJob(c.options, 3, trailer, {1})).c_str(), 0, 0, nullptr)) << c.name << Reports();
    EXPECT_EQ(file.GetFileVersion(), c.options.formatVersion) << c.name;
    // No case sets the driver version, the string width or the resolution, so the expected values
    // are what the job builder writes by default.
    EXPECT_EQ(file.GetDriverVersion(), 320);
    EXPECT_TRUE(file.IsUnicode());
    EXPECT_STREQ(file.GetJobName(), "Quarterly report") << c.name;
    EXPECT_STREQ(file.GetModuleName(), "WINWORD");
    EXPECT_STREQ(file.GetPrintToFile(), "C:\\out.prn");
    EXPECT_STREQ(file.GetOpaqueString(), "opaque");
    EXPECT_EQ(file.GetNumPages(1), 3) << c.name;
    // The no-format TOC has no page flags: nothing is deleted there.
    EXPECT_EQ(file.GetNumPages(0), c.options.formatVersion >= 5 ? 2 : 3) << c.name;
    EXPECT_EQ(file.GetResolution(), 300);
    EXPECT_NE(file.GetFileHandle(), INVALID_HANDLE_VALUE);
    // Open returning TRUE is not enough: no error code may have been reported on the way either.
    EXPECT_TRUE(file.errors.empty()) << c.name << Reports();
  }
}

TEST_F(VqFileTest, AnEmptyFileOpensWithNothingAndGoesInDeleteMode) {
  // Put writes the file anew in each pass, so the pass in delete mode does not depend on what the
  // first one left.
  for (int deleteOnClose : {0, 1}) {
    CVqFile file(FALSE, FALSE);
    ASSERT_TRUE(file.Open(Put({}).c_str(), 1, deleteOnClose, nullptr));
    EXPECT_EQ(file.GetFileHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(file.GetNumPages(1), 0);
    EXPECT_EQ(file.GetToc(), nullptr);
    // Looked up while the object still lives and without a Close, so in delete mode the empty file
    // has to be gone by the time Open returns.
    EXPECT_EQ(Exists("C:\\job.spl"), deleteOnClose == 0);
  }
  EXPECT_EQ(ReportCount(), 0u);
}

struct Refusal {
  // Becomes the last part of the test's name, so it may hold just letters, digits and underscores
  // and must not occur twice in the suite.
  const char* name;
  // A function and not the bytes themselves, so a job is built when its own test runs and not
  // while the suite is being registered.
  std::function<Bytes()> make;
  int code;
  const char* text;
};

Bytes OnePage() { return OnePageJob(); }

// Takes the job by value: the patch goes into this copy, and the call can stand as an expression
// in the case table. Four bytes must lie at the given offset.
Bytes Patched(Bytes bytes, size_t at, uint32_t value) {
  PatchDword(bytes, at, value);
  return bytes;
}

// The size has to be below that of the job; a larger one would make resize append zeros instead of
// cutting.
Bytes Truncated(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// A TOC that counts more pages than its record holds.
Bytes TocPromisingPages() {
  SpoolBuilder builder;
  WriteOnePageDocument(builder);
  // Finish writes the trailer from here on with the TOC record first, so the position has to be
  // taken after the document and before Finish.
  const size_t tocAt = builder.Position();
  Bytes bytes = builder.Finish(OnePageTrailer());
  PatchDword(bytes, tocAt + 2 + 48, 1000);  // the page count of the TocHeader after the 2-byte header
  return bytes;
}

// A back-linked trailer whose chain points back at itself.
Bytes LoopingChain() {
  Bytes bytes = OnePageJob(Version(8));
  // The last four bytes of the file, low byte first, give the offset of the last record in the
  // chain. The top byte is cast before its shift because a value of 0x80 or more would not fit a
  // signed int after moving 24 bits.
  const uint32_t last = bytes[bytes.size() - 4] | (bytes[bytes.size() - 3] << 8) | (bytes[bytes.size() - 2] << 16) |
                        (static_cast<uint32_t>(bytes[bytes.size() - 1]) << 24);
  // The back link of a record stands in the four bytes before it. With the record's own offset
  // there, following the links never gets to an earlier record, so the reader has to notice that
  // it makes no progress.
  PatchDword(bytes, last - 4, last);
  return bytes;
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam could not be used
// beside VqFileTest, as both would bring in a testing::Test base.
class OpenRefusalTest : public VqFileTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OpenRefusalTest, IsReportedAndLeavesTheFileAsItWas) {
  const Refusal& c = GetParam();
  // Kept for the comparison at the end, which needs the bytes as they were before Open touched the
  // file.
  const Bytes bytes = c.make();
  Put(bytes);
  CLoggingFile file;
  EXPECT_FALSE(file.Open("C:\\job.spl", 1, 0, nullptr));
  // After a refusal the object has to look like one without a file: no handle, no TOC and a job
  // name that is an empty string, not a null pointer.
  EXPECT_EQ(file.GetFileHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(file.GetToc(), nullptr);
  EXPECT_EQ(file.GetJobName()[0], 0);
  // One refusal gives exactly one error. This is an assertion because the next line indexes the
  // vector.
  ASSERT_EQ(file.errors.size(), 1u) << Reports();
  EXPECT_EQ(file.errors[0], c.code) << Reports();
  EXPECT_TRUE(Reported(c.text)) << Reports();
  EXPECT_EQ(Contents("C:\\job.spl"), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenRefusalTest,
    ::testing::Values(Refusal{"wrong_signature", [] { return Patched(OnePage(), 0, 0x58495551); }, 6,
                              "the file signature is incorrect"},
                      Refusal{"version_body_of_3",
                              [] {
                                // The signature, opcode 1, a length of 3 and three body bytes: one
                                // byte short of the dword that a format version takes, although 12
                                // is already readable in them.
                                Bytes bytes = {'Q', 'U', 'I', 'L', 1, 3, 12, 0, 0};
                                return bytes;
                              },
                              6, "missing or incorrect version number"},
                      Refusal{"first_record_not_version", [] { return Patched(OnePage(), 4, 0x0C000402); }, 6,
                              "missing or incorrect version number"},
                      Refusal{"failed_writing_v12",
                              [] {
                                Bytes bytes = OnePage();
                                // All ones in the last dword mark a version 12 job whose recording
                                // failed. The rest of the job is intact, so nothing else can cause
                                // the refusal.
                                PatchDword(bytes, bytes.size() - 4, 0xFFFFFFFF);
                                return bytes;
                              },
                              6, "not recorded completely"},
                      Refusal{"failed_writing_v8",
                              [] {
                                TrailerContents trailer = OnePageTrailer();
                                // In version 8 the builder writes the failure marker itself as
                                // part of the trailer, so no patch is needed; the report has to be
                                // the same as for version 12.
                                trailer.failedMarker = true;
                                return OnePageJob(Version(8), trailer);
                              },
                              6, "not recorded completely"},
                      Refusal{"trailer_cut_off", [] { return Truncated(OnePage(), 300); }, 6, "document trailer"},
                      Refusal{"toc_promising_pages", TocPromisingPages, 6, "does not hold the pages it counts"},
                      Refusal{"looping_back_link", LoopingChain, 6, "document trailer is damaged"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST_F(VqFileTest, AFileThatDoesNotOpenIsReportedWithItsName) {
  CLoggingFile file;
  // Nothing was put at this path. The failure is reported with the path but adds no code to
  // errors, unlike a file that opens and is then refused for its contents.
  EXPECT_FALSE(file.Open("C:\\missing.spl", 0, 0, nullptr));
  EXPECT_TRUE(Reported("open|C:\\missing.spl|")) << Reports();
  EXPECT_TRUE(file.errors.empty());
}

TEST_F(VqFileTest, ARefusedFileInDeleteModeIsDeleted) {
  Put(Patched(OnePage(), 0, 0x58495551));
  CVqFile file(FALSE, FALSE);
  // The third argument asks for deletion. As no Close follows, the refusal itself has to delete
  // the file.
  EXPECT_FALSE(file.Open("C:\\job.spl", 0, 1, nullptr));
  EXPECT_FALSE(Exists("C:\\job.spl"));
}

TEST_F(VqFileTest, AVersionRecordOfFourBytesHasNoDriverVersion) {
  JobOptions options;
  // Leaves the driver version out of the version record; GetDriverVersion then has to give 0 and
  // the open must still succeed.
  options.writeDriverVersion = false;
  options.versionFlags = 0x40;  // 8-bit strings
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(Put(OnePageJob(options)).c_str(), 0, 0, nullptr)) << Reports();
  EXPECT_EQ(file.GetDriverVersion(), 0);
  EXPECT_FALSE(file.IsUnicode());
  EXPECT_STREQ(file.GetJobName(), "Doc1");
}

TEST_F(VqFileTest, ReopeningAfterCloseStartsAfresh) {
  CVqFile file(TRUE, FALSE);
  TrailerContents first;
  first.jobName = "first";
  // App data under id 7 is given to the first file alone, so finding it after the second open
  // would mean that it was carried over.
  first.appData = std::make_pair(7u, Bytes{1, 2, 3});
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 2, first), "C:\\a.spl").c_str(), 0, 0, nullptr));
  TrailerContents second;
  // No Close stands between the two calls: Open itself has to drop the first file's job name, app
  // data and page count of 2 before it takes in the second.
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 5, second), "C:\\b.spl").c_str(), 0, 0, nullptr));
  EXPECT_STREQ(file.GetJobName(), "");
  EXPECT_EQ(file.GetNumPages(1), 5);
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(file.GetAppData(7, &data, &size));
  EXPECT_STREQ(file.GetFileName(), "C:\\b.spl");
  file.Close();
  EXPECT_EQ(file.GetNumPages(1), 0);
  EXPECT_EQ(file.GetFileName()[0], 0);
}

TEST_F(VqFileTest, TheComputerNameIsTakenWhenTheObjectIsMade) {
  platform::MachineProfile profile = ProfileNamed("winxp");
  profile.computerName = "frontdesk";
  // The profile has to be in place before the object is made, since the name is read then. It
  // comes back in upper case.
  UseProfile(profile);
  CVqFile file(FALSE, FALSE);
  EXPECT_STREQ(file.GetComputerName(), "FRONTDESK");
}

TEST_F(VqFileTest, ErrorsAreShownAsTextWithTheirCodeAndBothDetails) {
  CVqFile file(FALSE, FALSE);
  // The path contains "% d", which a printf-style function would take for a conversion, so details
  // must be inserted as text and never used as a format.
  file.ReportError(CVqFile::kErrorRead, "C:\\100% done.spl", " -- Access is denied");
  // Two spaces follow "System error:" because the detail brings its own leading " -- ".
  EXPECT_TRUE(Reported(
      "VqFile error 4 occurred in CVqFile.\n\nDescription: C:\\100% done.spl\n\nSystem error:  -- Access is denied"))
      << Reports();
  // A null second detail drops the whole system error paragraph, its heading included.
  file.ReportError(CVqFile::kErrorAllocation, "could not allocate TOC", nullptr);
  // The last message box is compared in full, so a leftover heading or the message from the first
  // report could not pass.
  const std::string last = platform::MessageBoxLog().back().text;
  EXPECT_EQ(last, "VqFile error 1 occurred in CVqFile.\n\nDescription: could not allocate TOC");
}

TEST_F(VqFileTest, SystemErrorTextsLoseTheirLineBreaksAndFinalStop) {
  CVqFile file(FALSE, FALSE);
  // Code 0 means no error and gives an empty string, not even the " -- " prefix.
  EXPECT_STREQ(file.GetSystemErrorText(0), "");
  const std::string text = file.GetSystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(text.rfind(" -- ", 0), 0u) << text;
  EXPECT_EQ(text, " -- The system cannot find the file specified");
  // GetLastErrorText works from the thread's last error, so this is set directly before the call,
  // where nothing can overwrite it.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_STREQ(file.GetLastErrorText(), " -- Access is denied");
}

}  // namespace
}  // namespace vqxtest
