// The spooler side of a driver that sends its output as job data: the
// fix-ups applied to a job file and the job capture behind the spooler's
// hooks, fed the same job in every chunking and damaged jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/interface/CUserModeJob.h"
#include "driver/interface/JobFixups.h"
#include "driver/interface/SpoolerHooks.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "tests/driver/driver_fixture.h"

namespace vqxtest {
namespace {

using Bytes = std::vector<BYTE>;

void PutDword(Bytes& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void PutRecord(Bytes& out, BYTE opcode, const Bytes& body) {
  out.push_back(opcode);
  if (body.size() < 254) {
    out.push_back(static_cast<BYTE>(body.size()));
  } else {
    out.push_back(254);
    out.push_back(static_cast<BYTE>(body.size()));
    out.push_back(static_cast<BYTE>(body.size() >> 8));
  }
  out.insert(out.end(), body.begin(), body.end());
}

Bytes Pairs(std::initializer_list<std::pair<DWORD, DWORD>> pairs) {
  Bytes body;
  for (auto [offset, value] : pairs) {
    PutDword(body, offset);
    PutDword(body, value);
  }
  return body;
}

// A stream with two deferred DWORDs at offsets 16 and 20, its trailer at
// offset 24 (one 4-byte record), then `lists` and the end record.
constexpr DWORD kTrailer = 24;
Bytes Stream(const std::vector<Bytes>& lists, DWORD first = 0, DWORD second = 0) {
  Bytes out = {'Q', 'U', 'I', 'L'};
  PutRecord(out, 1, {0x0C, 0x00, 0x00, 0x80, 0x40, 0x01});
  PutRecord(out, 5, {});
  Bytes sized;
  PutDword(sized, first);
  PutDword(sized, second);
  PutRecord(out, 0x30, sized);
  PutRecord(out, 0x25, {1, 2, 3, 4});
  for (const Bytes& list : lists) PutRecord(out, kFixupListOpcode, list);
  Bytes end;
  PutDword(end, kTrailer);
  PutRecord(out, kTrailerEndOpcode, end);
  return out;
}

// What every stream above becomes once its fix-ups are in place.
Bytes Fixed() { return Stream({}, 0x11111111, 0x22222222); }

class JobCaptureTest : public DriverTest {
 protected:
  std::string FixPath() const { return "C:\\Jobs\\fix.vqx"; }

  FixupResult Apply(const Bytes& content, Bytes* result, const DWORD* trailer = nullptr) {
    File file;
    const std::string name = FixPath();
    const std::u16string path(name.begin(), name.end());
    EXPECT_TRUE(file.Create(path.c_str()));
    EXPECT_TRUE(file.Write(content.data(), static_cast<DWORD>(content.size())));
    const FixupResult applied = trailer != nullptr ? ApplyFixups(file, *trailer) : ApplyFixupsFromEnd(file);
    file.Close();
    *result = ReadHostFile(FixPath());
    return applied;
  }

  Bytes ReadHostFile(const std::string& windowsPath) const {
    std::ifstream in(HostPath(windowsPath), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A spooler job on the product's printer, as the kernel road's printer
  // DC would open it.
  DWORD OpenJob(LPCWSTR document = u"Captured") {
    if (!installed_) InstallVirtualPrinter();
    installed_ = true;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kVirtualPrinter), &printer_, nullptr));
    std::u16string name = document;
    DOC_INFO_1W info{name.data(), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(0u, job) << GetLastError();
    return job;
  }
  bool JobExists(DWORD job) {
    BYTE buffer[2048];
    DWORD needed = 0;
    return GetJobW(printer_, job, 1, buffer, sizeof buffer, &needed) != FALSE;
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    DriverTest::TearDown();
  }

  static Bytes Header(DWORD size = kPreFileHeaderSize, DWORD version = kPreFileHeaderVersion) {
    Bytes out;
    PutDword(out, size);
    PutDword(out, version);
    DEVMODEW dm = LetterDevMode();
    const auto* raw = reinterpret_cast<const BYTE*>(&dm);
    out.insert(out.end(), raw, raw + sizeof dm);
    out.resize(kPreFileHeaderSize, 0);
    return out;
  }
  static Bytes JobData(const Bytes& stream, const Bytes& header = Header()) {
    Bytes out = header;
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
  }

  HANDLE printer_ = nullptr;
  bool installed_ = false;
};

TEST_F(JobCaptureTest, FixupsAreWrittenInPlaceAndTheirListsCutOff) {
  struct Case {
    const char* what;
    std::vector<Bytes> lists;
  };
  Bytes twentyBytes = Pairs({{16, 0x11111111}, {20, 0x22222222}});
  twentyBytes.insert(twentyBytes.end(), {0xEE, 0xEE, 0xEE, 0xEE});
  Bytes wordLength;
  for (int i = 0; i < 20; ++i) {
    const Bytes pairs = Pairs({{16, 0x11111111}, {20, 0x22222222}});
    wordLength.insert(wordLength.end(), pairs.begin(), pairs.end());
  }
  const Case cases[] = {
      {"one list", {Pairs({{16, 0x11111111}, {20, 0x22222222}})}},
      {"two lists", {Pairs({{16, 0x11111111}}), Pairs({{20, 0x22222222}})}},
      {"a remainder of four bytes", {twentyBytes}},
      {"a list with a WORD length", {wordLength}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes result;
    EXPECT_EQ(FixupResult::kFixupsApplied, Apply(Stream(c.lists), &result));
    EXPECT_EQ(Fixed(), result);
  }
  Bytes result;
  const Bytes none = Stream({}, 7, 8);
  EXPECT_EQ(FixupResult::kFixupsApplied, Apply(none, &result));
  EXPECT_EQ(none, result) << "a stream without lists is left as it is";
}

TEST_F(JobCaptureTest, ADamagedTrailerIsRefusedWithoutWritingOutsideTheStream) {
  struct Case {
    const char* what;
    Bytes content;
    DWORD trailer;
    FixupResult expected;
  };
  Bytes noEnd = Stream({Pairs({{16, 1}})});
  noEnd.resize(noEnd.size() - 6);
  Bytes longList = Stream({});
  longList.resize(longList.size() - 6);
  PutRecord(longList, kFixupListOpcode, Pairs({{16, 1}}));
  longList[longList.size() - 9] = 200;  // the list claims more than the file holds
  const Case cases[] = {
      {"a pair on the trailer", Stream({Pairs({{kTrailer, 1}})}), kTrailer, FixupResult::kFixupOutOfStream},
      {"a pair far beyond the file", Stream({Pairs({{0xFFFFFFF0, 1}})}), kTrailer, FixupResult::kFixupOutOfStream},
      {"a trailer beyond the file", Stream({}), 5000, FixupResult::kNoTrailer},
      {"a list longer than the file", longList, kTrailer, FixupResult::kTruncatedRecord},
      {"no end record", noEnd, kTrailer, FixupResult::kNoEndRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes result;
    EXPECT_EQ(c.expected, Apply(c.content, &result, &c.trailer));
    EXPECT_EQ(c.content.size(), result.size()) << "the file does not grow";
  }
}

// The spooler hands the job's data in whatever pieces the driver wrote it;
// every chunking gives the same job file, handed to the dispatcher, and the
// spooler's own job is cancelled.
TEST_F(JobCaptureTest, TheSameJobInEveryChunkingGivesTheSameFixedJobFile) {
  const Bytes data = JobData(Stream({Pairs({{16, 0x11111111}}), Pairs({{20, 0x22222222}})}));
  const std::vector<std::vector<DWORD>> chunkings = {
      {static_cast<DWORD>(data.size())},
      std::vector<DWORD>(data.size(), 1),
      {5, 3, 840, static_cast<DWORD>(data.size() - 848)},
      {851, 7, static_cast<DWORD>(data.size() - 858)},
  };
  for (const auto& chunks : chunkings) {
    SCOPED_TRACE(chunks.size());
    const DWORD job = OpenJob();
    HANDLE capture = DrvSplStartDoc(printer_, job);
    ASSERT_NE(nullptr, capture);
    const auto* state = static_cast<CUserModeJob*>(capture);
    EXPECT_EQ(std::u16string(kVirtualPrinter), state->PrinterName());
    EXPECT_EQ(std::u16string(u"Captured"), state->DocumentName());
    size_t at = 0;
    for (DWORD size : chunks) {
      DWORD written = 0;
      ASSERT_TRUE(DrvSplWritePrinter(capture, const_cast<BYTE*>(data.data() + at), size, &written)) << at;
      EXPECT_EQ(size, written);
      at += size;
      if (at == 8 + 840 && chunks.size() == 4) {
        EXPECT_EQ(kPreFileHeaderSize, state->HeaderBytes());
        EXPECT_EQ(0u, state->StreamBytes()) << "the header alone";
      }
    }
    EXPECT_TRUE(DrvSplStartPage(capture));
    EXPECT_TRUE(DrvSplEndPage(capture));
    EXPECT_TRUE(DrvSplEndDoc(capture));
    EXPECT_TRUE(DrvSplClose(capture));
    EXPECT_EQ(Fixed(), ReadHostFile(JobPath()));
    EXPECT_EQ(JobPath(), Dispatcher().EndedFile());
    EXPECT_FALSE(JobExists(job)) << "the spooler's copy is cancelled";
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
}

TEST_F(JobCaptureTest, ARefusedJobLeavesNoFileAndNoSpoolerJob) {
  struct Case {
    const char* what;
    Bytes data;
    bool writeFails;  // else the end fails
    bool endRecordFails = false;
  };
  Bytes extra = Header();
  extra[8 + 70] = 0xFF;  // dmDriverExtra beyond the header
  extra[8 + 71] = 0x03;
  Bytes version11 = Stream({});
  version11[6] = 0x0B;
  const Case cases[] = {
      {"header version 2", JobData(Stream({}), Header(kPreFileHeaderSize, 2)), true},
      {"header of 840 bytes", JobData(Stream({}), Header(840)), true},
      {"a DEVMODE larger than the header", JobData(Stream({}), extra), true},
      {"stream format version 11", JobData(version11), true},
      {"a fix-up outside the stream", JobData(Stream({Pairs({{0x7FFFFFF0, 1}})})), false},
      {"the dispatcher gone before the end", JobData(Fixed()), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDispatcherOptions options;
    options.failEnd = c.endRecordFails;
    UseDispatcher(options);
    const DWORD job = OpenJob();
    HANDLE capture = DrvSplStartDoc(printer_, job);
    ASSERT_NE(nullptr, capture);
    DWORD written = 0;
    EXPECT_EQ(!c.writeFails, DrvSplWritePrinter(capture, const_cast<BYTE*>(c.data.data()),
                                                static_cast<DWORD>(c.data.size()), &written) != FALSE);
    if (!c.writeFails) {
      EXPECT_TRUE(DrvSplStartPage(capture));
      EXPECT_TRUE(DrvSplEndDoc(capture));
    }
    EXPECT_TRUE(DrvSplClose(capture));
    EXPECT_FALSE(FileExists(JobPath()));
    EXPECT_FALSE(JobExists(job));
    if (!c.endRecordFails) {
      EXPECT_TRUE(Dispatcher().EndedFile().empty());
    }
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
}

// A printer whose data names the spooler-side library: the spooler hands
// it the job's data, pages and end, and the job becomes a job file instead
// of reaching the printer's port.
TEST_F(JobCaptureTest, TheSpoolerHandsAJobToTheLibraryItsPrinterNames) {
  const DWORD unrouted = OpenJob();
  DWORD written = 0;
  BYTE byte = 0;
  ASSERT_TRUE(WritePrinter(printer_, &byte, 1, &written));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(JobExists(unrouted)) << "without the printer data the job spools as any other";

  WCHAR value[] = u"SPLUserModePrinterDriver";
  WCHAR library[] = u"vqxuser1.dll";
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kVirtualPrinter), &admin, &administer)) << GetLastError();
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataW(admin, value, REG_SZ, reinterpret_cast<LPBYTE>(library), sizeof library));
  ClosePrinter(admin);
  std::u16string name = u"Routed";
  DOC_INFO_1W info{name.data(), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(0u, job) << GetLastError();
  Bytes data = JobData(Stream({Pairs({{16, 0x11111111}, {20, 0x22222222}})}));
  const DWORD half = static_cast<DWORD>(data.size() / 2);
  ASSERT_TRUE(WritePrinter(printer_, data.data(), half, &written)) << GetLastError();
  EXPECT_EQ(half, written);
  ASSERT_TRUE(StartPagePrinter(printer_));
  ASSERT_TRUE(WritePrinter(printer_, data.data() + half, static_cast<DWORD>(data.size()) - half, &written));
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(EndDocPrinter(printer_)) << GetLastError();
  EXPECT_EQ(Fixed(), ReadHostFile(JobPath()));
  EXPECT_EQ(JobPath(), Dispatcher().EndedFile());
  EXPECT_FALSE(JobExists(job));
}

TEST_F(JobCaptureTest, AStreamWithoutTheMagicIsWrittenUncheckedAndANameIsCut) {
  const DWORD job = OpenJob(std::u16string(300, u'n').c_str());
  HANDLE capture = DrvSplStartDoc(printer_, job);
  ASSERT_NE(nullptr, capture);
  EXPECT_EQ(std::u16string(255, u'n'), static_cast<CUserModeJob*>(capture)->DocumentName());
  const Bytes data = JobData(Bytes(40, 0x5A));
  DWORD written = 0;
  EXPECT_TRUE(DrvSplWritePrinter(capture, const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()), &written));
  EXPECT_EQ(data.size(), written);
  EXPECT_EQ(Bytes(40, 0x5A), ReadHostFile(JobPath()));
  // Without a page the job is not handed over.
  EXPECT_TRUE(DrvSplEndDoc(capture));
  EXPECT_TRUE(DrvSplClose(capture));
  EXPECT_FALSE(FileExists(JobPath()));
  EXPECT_FALSE(JobExists(job));
}

}  // namespace
}  // namespace vqxtest
