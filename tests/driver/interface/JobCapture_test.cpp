// The spooler side of a driver that sends its output as job data: the
// fix-ups applied to a job file and the job capture behind the spooler's
// hooks, fed the same job in every chunking and damaged jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/graphics/CRecordWriter.h"
#include "driver/interface/CUserModeJob.h"
#include "driver/interface/JobFixups.h"
#include "driver/interface/SpoolerHooks.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/ddi/winddi.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "tests/driver/driver_fixture.h"

namespace vqxtest {
namespace {

using Bytes = std::vector<BYTE>;

// Appends the value low byte first, so 0x11223344 goes out as 44 33 22 11. The shifts fix that
// order whatever the host's own byte order is.
void PutDword(Bytes& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A record is an opcode byte, a length and the body. Only lengths up to 253 fit the one-byte form,
// because 254 in that place announces a 16-bit length, low byte first. A body of 320 bytes is
// therefore written as 254, 0x40, 0x01, and a body must stay below 65536 bytes for its length to
// fit.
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

// Builds the body of a fix-up list, eight bytes for each pair: the stream offset to patch, then
// the DWORD to put there. Offsets count from the stream's magic, not from the start of the job
// data with its header.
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
// The offsets add up as follows: the magic takes 0 to 3, the record with opcode 1 takes 4 to 11,
// the empty record 12 and 13, and the 0x30 record has its two head bytes at 14 and its body at 16
// to 23. A change to any of these records moves the trailer, and kTrailer and the offsets 16 and
// 20 used in the tests must follow. Lists start at 30.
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
  // The end record's body is the trailer's offset, which makes the record six bytes long. Tests
  // that resize a stream by 6 remove exactly this record.
  PutDword(end, kTrailer);
  PutRecord(out, kTrailerEndOpcode, end);
  return out;
}

// What every stream above becomes once its fix-ups are in place.
Bytes Fixed() { return Stream({}, 0x11111111, 0x22222222); }

class JobCaptureTest : public DriverTest {
 protected:
  std::string FixPath() const { return "C:\\Jobs\\fix.vqx"; }

  // Writes the content to a new file, runs the fix-ups on the open file and reads back what is
  // left on disk. With a trailer the offset is passed straight to ApplyFixups, so a test can give
  // a wrong one; without it ApplyFixupsFromEnd has to find the trailer through the end record.
  FixupResult Apply(const Bytes& content, Bytes* result, const DWORD* trailer = nullptr) {
    File file;
    const std::string name = FixPath();
    const std::u16string path(name.begin(), name.end());
    EXPECT_TRUE(file.Create(path.c_str()));
    EXPECT_TRUE(file.Write(content.data(), static_cast<DWORD>(content.size())));
    const FixupResult applied = trailer != nullptr ? ApplyFixups(file, *trailer) : ApplyFixupsFromEnd(file);
    // The file is closed before it is read back through the host's own path, so the result is what
    // really reached the disk.
    file.Close();
    *result = ReadHostFile(FixPath());
    return applied;
  }

  // A file that cannot be opened gives an empty result and no failure of its own. Comparing with a
  // non-empty expectation is what catches a missing file.
  Bytes ReadHostFile(const std::string& windowsPath) const {
    std::ifstream in(HostPath(windowsPath), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A spooler job on the product's printer, as the kernel road's printer
  // DC would open it.
  DWORD OpenJob(LPCWSTR document = u"Captured") {
    // The printer is installed once per test, however many jobs a loop opens on it.
    if (!installed_) InstallVirtualPrinter();
    installed_ = true;
    // This overwrites printer_, so a caller that opens a second job must close the earlier handle
    // first.
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kVirtualPrinter), &printer_, nullptr));
    std::u16string name = document;
    DOC_INFO_1W info{name.data(), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(0u, job) << GetLastError();
    return job;
  }
  // Asks through printer_, which must still be open. Every failure of GetJobW counts as a job that
  // is gone, including a job description larger than the buffer.
  bool JobExists(DWORD job) {
    BYTE buffer[2048];
    DWORD needed = 0;
    return GetJobW(printer_, job, 1, buffer, sizeof buffer, &needed) != FALSE;
  }
  void TearDown() override {
    // Tests that close the handle themselves set printer_ to null or open it again, so it is not
    // closed twice here.
    if (printer_ != nullptr) ClosePrinter(printer_);
    DriverTest::TearDown();
  }

  // The two parameters only change what the header claims about itself. Its real length stays
  // kPreFileHeaderSize, with zeros after the DEVMODEW, so Header(840) still puts the stream at the
  // same place.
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

  // Gives the printer the spooler-side library, as the driver interface's
  // printer set-up does.
  void NameTheLibrary() {
    WCHAR value[] = u"SPLUserModePrinterDriver";
    WCHAR library[] = u"vqxuser1.dll";
    // Setting printer data needs administer access, which the plain handle in printer_ was not
    // opened with. The printer must already be installed, so OpenJob has to run before this.
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kVirtualPrinter), &admin, &administer)) << GetLastError();
    // The size is in bytes and includes the terminator: 13 characters of two bytes, 26 in all.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(admin, value, REG_SZ, reinterpret_cast<LPBYTE>(library), sizeof library));
    ClosePrinter(admin);
  }

  HANDLE printer_ = nullptr;
  bool installed_ = false;
};

// Whatever form the lists take, the outcome must be the same 36 bytes: the stream up to the end of
// the trailer record at 30, followed directly by the end record. Comparing with Fixed() therefore
// checks the patched values and the removal of the lists together.
TEST_F(JobCaptureTest, FixupsAreWrittenInPlaceAndTheirListsCutOff) {
  struct Case {
    const char* what;
    std::vector<Bytes> lists;
  };
  Bytes twentyBytes = Pairs({{16, 0x11111111}, {20, 0x22222222}});
  // Sixteen bytes of pairs and four more make 20. The last four are no whole pair and must be
  // dropped without being read as an offset.
  twentyBytes.insert(twentyBytes.end(), {0xEE, 0xEE, 0xEE, 0xEE});
  Bytes wordLength;
  // Twenty rounds of two pairs give 320 bytes, which is past 253 and forces the 16-bit length.
  // Repeating the same pairs does no harm, since each one writes the same value again.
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
  // The values 7 and 8 differ from the fixed ones, so a patch applied without a list would show.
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
  // Six bytes are the whole end record, so the file now stops right after the fix-up list.
  noEnd.resize(noEnd.size() - 6);
  Bytes longList = Stream({});
  longList.resize(longList.size() - 6);
  PutRecord(longList, kFixupListOpcode, Pairs({{16, 1}}));
  // The list record is ten bytes: opcode, length and one pair. Nine from the end is its length
  // byte, changed from 8 to 200, which is still below 254 and so still read as a one-byte length.
  longList[longList.size() - 9] = 200;  // the list claims more than the file holds
  // A pair may only patch bytes in front of the trailer, so an offset equal to kTrailer is the
  // first one refused. The far offset 0xFFFFFFF0 would be -16 if it were taken as a signed number,
  // and must not pass as a small one.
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
    // The trailer is passed explicitly, because some of these files have no usable end record to
    // find it by.
    EXPECT_EQ(c.expected, Apply(c.content, &result, &c.trailer));
    EXPECT_EQ(c.content.size(), result.size()) << "the file does not grow";
  }
}

// The spooler hands the job's data in whatever pieces the driver wrote it;
// every chunking gives the same job file, handed to the dispatcher, and the
// spooler's own job is cancelled.
TEST_F(JobCaptureTest, TheSameJobInEveryChunkingGivesTheSameFixedJobFile) {
  const Bytes data = JobData(Stream({Pairs({{16, 0x11111111}}), Pairs({{20, 0x22222222}})}));
  // The data is 904 bytes, 848 of header and 56 of stream. The third split cuts inside the first
  // eight bytes, after them and exactly at the header's end. The fourth sends three bytes of the
  // magic along with the header, and its second piece ends inside the version record, so both
  // checks have to wait for bytes from a later call.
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
    // The handle given to the spooler is the CUserModeJob itself, which lets the test look at its
    // counters while the capture is open.
    const auto* state = static_cast<CUserModeJob*>(capture);
    EXPECT_EQ(std::u16string(kVirtualPrinter), state->PrinterName());
    EXPECT_EQ(std::u16string(u"Captured"), state->DocumentName());
    size_t at = 0;
    for (DWORD size : chunks) {
      DWORD written = 0;
      ASSERT_TRUE(DrvSplWritePrinter(capture, const_cast<BYTE*>(data.data() + at), size, &written)) << at;
      // Header bytes count as written too, although they never reach the job file. A smaller count
      // would tell the caller that part of its data was not taken.
      EXPECT_EQ(size, written);
      at += size;
      // Only the third chunking has four pieces, and after its third piece exactly the 848 header
      // bytes have arrived.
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
    // The next round opens its own handle, and TearDown must not find this one already closed.
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
}

// Refusals come at two moments: a bad header or version fails the write, while a bad fix-up or a
// failing dispatcher shows only once the job ends. In both cases the job file and the spooler's
// job must be gone after the close.
TEST_F(JobCaptureTest, ARefusedJobLeavesNoFileAndNoSpoolerJob) {
  struct Case {
    const char* what;
    Bytes data;
    bool writeFails;  // else the end fails
    bool endRecordFails = false;
  };
  Bytes extra = Header();
  // dmDriverExtra lies at offset 70 of the DEVMODEW, behind the eight bytes of size and version.
  // FF 03 makes it 1023, and with the 220 public bytes that is more than the 840 the header has
  // room for.
  extra[8 + 70] = 0xFF;  // dmDriverExtra beyond the header
  extra[8 + 71] = 0x03;
  Bytes version11 = Stream({});
  // Byte 6 is the first body byte of the version record, after the magic and the record's two head
  // bytes. It goes from 12 to 11.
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
    // The dispatcher is set before the job starts, so each case runs with its own failure setting.
    UseDispatcher(options);
    const DWORD job = OpenJob();
    HANDLE capture = DrvSplStartDoc(printer_, job);
    ASSERT_NE(nullptr, capture);
    DWORD written = 0;
    EXPECT_EQ(!c.writeFails, DrvSplWritePrinter(capture, const_cast<BYTE*>(c.data.data()),
                                                static_cast<DWORD>(c.data.size()), &written) != FALSE);
    // After a refused write no page or end follows, so the clean-up cannot depend on DrvSplEndDoc
    // being called.
    if (!c.writeFails) {
      EXPECT_TRUE(DrvSplStartPage(capture));
      // The end reports success even though the job is refused here. The refusal can be seen only
      // in the missing file and, for the fix-up case, in the dispatcher that was told of no
      // finished file.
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
  // The first job runs before the printer data is set, as the control: a single byte is enough for
  // it to stay in the queue.
  const DWORD unrouted = OpenJob();
  DWORD written = 0;
  BYTE byte = 0;
  ASSERT_TRUE(WritePrinter(printer_, &byte, 1, &written));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(JobExists(unrouted)) << "without the printer data the job spools as any other";

  // printer_ was opened before the library is named and is used again below, so the name has to
  // take effect for a handle that is already open, at the latest when the next document starts.
  NameTheLibrary();
  std::u16string name = u"Routed";
  DOC_INFO_1W info{name.data(), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(0u, job) << GetLastError();
  Bytes data = JobData(Stream({Pairs({{16, 0x11111111}, {20, 0x22222222}})}));
  // Half of the 902 bytes is 451, still inside the header. The page starts between the two writes,
  // which shows that page calls need not line up with the data.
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

// Two limits of the capture: the version check applies only to a stream that begins with the
// magic, and a document name of 300 characters is kept to 255.
TEST_F(JobCaptureTest, AStreamWithoutTheMagicIsWrittenUncheckedAndANameIsCut) {
  const DWORD job = OpenJob(std::u16string(300, u'n').c_str());
  HANDLE capture = DrvSplStartDoc(printer_, job);
  ASSERT_NE(nullptr, capture);
  EXPECT_EQ(std::u16string(255, u'n'), static_cast<CUserModeJob*>(capture)->DocumentName());
  const Bytes data = JobData(Bytes(40, 0x5A));
  DWORD written = 0;
  EXPECT_TRUE(DrvSplWritePrinter(capture, const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()), &written));
  EXPECT_EQ(data.size(), written);
  // The file is read while the capture is still open, so the stream must already be on disk when
  // the write returns.
  EXPECT_EQ(Bytes(40, 0x5A), ReadHostFile(JobPath()));
  // Without a page the job is not handed over.
  EXPECT_TRUE(DrvSplEndDoc(capture));
  EXPECT_TRUE(DrvSplClose(capture));
  EXPECT_FALSE(FileExists(JobPath()));
  EXPECT_FALSE(JobExists(job));
}

// The same records written by the record writer into a file, and into a
// print job through the engine with their sizes as fix-ups, captured by
// the spooler side: the two job files hold the same records.
void WriteRecords(CRecordWriter& writer, bool intoPrinter) {
  SCOPED_TRACE(intoPrinter ? "into the printer" : "into a file");
  Bytes large(20000), small(300);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 7 / 5);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<BYTE>(i % 11);
  writer.SetCompression(true);
  ASSERT_TRUE(writer.StreamWriteDword(kSpoolSignature));
  ASSERT_TRUE(writer.WriteVersionRecord());
  ASSERT_TRUE(writer.RecordWrite(OpStartDoc, 0, nullptr));
  ASSERT_TRUE(writer.RecordWrite(OpStartPage, 0, nullptr));
  ASSERT_TRUE(writer.RecordWrite(0x30, static_cast<DWORD>(large.size()), large.data()));
  ASSERT_TRUE(writer.RecordWrite(0x30, static_cast<DWORD>(small.size()), small.data()));
  // Compression is switched off before the closing records, so that no further size fix-ups are
  // queued after the two large writes and the trailer stays plain.
  writer.SetCompression(false);
  ASSERT_TRUE(writer.RecordWrite(OpEndDoc, 0, nullptr));
  ASSERT_TRUE(writer.RecordWrite(OpEndData, 0, nullptr));
  // Must be taken right before OpJobName is written, since the end record has to name the offset
  // of that record.
  const DWORD trailer = writer.StreamOffset();
  ASSERT_TRUE(writer.RecordWrite(OpJobName, 4, u"J"));
  if (intoPrinter) {
    // Two compressed records give four fix-ups; the version record and the empty records add none.
    // With the 148 below there are 152 pairs, which makes one list of 100 and one of 52.
    EXPECT_EQ(4u, writer.Fixups().size()) << "two sizes for each compressed record";
    // Enough more for a second list; they rewrite the magic with itself.
    for (int i = 0; i < 148; ++i) ASSERT_TRUE(writer.QueueFixup(0, kSpoolSignature));
    ASSERT_TRUE(writer.WriteFixupLists());
  }
  BYTE end[4];
  std::memcpy(end, &trailer, sizeof end);
  ASSERT_TRUE(writer.RecordWrite(OpTrailerEnd, sizeof end, end));
  ASSERT_TRUE(writer.Flush());
}

// Reduces a job file to opcodes and bodies, leaving out offsets and stored lengths, which may
// differ between two files with the same content. A file shorter than the magic is reported and
// gives an empty list.
std::vector<BodyRecord> Records(const Bytes& file) {
  std::vector<BodyRecord> out;
  if (file.size() < 4) {
    ADD_FAILURE() << "no stream";
    return out;
  }
  bool ended = false;
  for (const ListedRecord& record : ListRecords(file, &ended)) out.push_back({record.opcode, RecordBody(file, record)});
  EXPECT_TRUE(ended);
  return out;
}

TEST_F(JobCaptureTest, RecordsSentIntoTheJobAreTheRecordsWrittenIntoAFile) {
  CRecordWriter direct;
  File file;
  ASSERT_TRUE(file.Create(u"C:\\Jobs\\direct.vqx"));
  direct.Attach(&file);
  WriteRecords(direct, false);
  file.Close();

  // The fix-up lists as the printer's stream carries them: 100 pairs, then the rest.
  CRecordWriter lists;
  File listFile;
  ASSERT_TRUE(listFile.Create(u"C:\\Jobs\\lists.vqx"));
  lists.Attach(&listFile);
  for (DWORD i = 0; i < 150; ++i) ASSERT_TRUE(lists.QueueFixup(i, i));
  ASSERT_TRUE(lists.WriteFixupLists() && lists.Flush());
  listFile.Close();
  // The writer was asked for lists only and wrote no magic, so it is put in front before the
  // records are listed.
  Bytes listBytes = {'Q', 'U', 'I', 'L'};
  const Bytes written = ReadHostFile("C:\\Jobs\\lists.vqx");
  listBytes.insert(listBytes.end(), written.begin(), written.end());
  std::vector<size_t> sizes;
  for (const ListedRecord& record : ListRecords(listBytes)) sizes.push_back(record.length);
  // 150 pairs of eight bytes are 1200 bytes: 100 pairs fill the first list with 800 and the other
  // 50 take 400.
  EXPECT_EQ((std::vector<size_t>{800, 400}), sizes);

  // OpenJob installs the printer, which NameTheLibrary needs. Its job starts before the library is
  // named and so stays an ordinary spooler job, checked at the end.
  const DWORD job = OpenJob();
  ClosePrinter(printer_);
  NameTheLibrary();
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kVirtualPrinter), &printer_, nullptr));
  std::u16string name = u"Kernel road";
  DOC_INFO_1W info{name.data(), nullptr, nullptr};
  const DWORD routed = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(0u, routed);
  Bytes header = Header();
  DWORD sent = 0;
  // The header goes to the printer directly and not through the record writer. The writer's
  // offsets have to start at the magic; counted with the header, every fix-up and the trailer
  // would lie 848 bytes too far.
  ASSERT_TRUE(EngWritePrinter(printer_, header.data(), static_cast<DWORD>(header.size()), &sent));
  ASSERT_TRUE(StartPagePrinter(printer_));
  CRecordWriter viaPrinter;
  viaPrinter.AttachPrinter(printer_);
  WriteRecords(viaPrinter, true);
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_FALSE(JobExists(routed));
  EXPECT_TRUE(JobExists(job)) << "the first job was not on the library's road";

  const Bytes directBytes = ReadHostFile("C:\\Jobs\\direct.vqx");
  const Bytes captured = ReadHostFile(JobPath());
  const std::vector<BodyRecord> expected = Records(directBytes);
  std::vector<BodyRecord> got = Records(captured);
  ASSERT_EQ(expected.size(), got.size());
  // The version record says which road the stream took.
  ASSERT_EQ(OpVersion, got[0].opcode);
  EXPECT_EQ((Bytes{0x0C, 0x00, 0x00, 0x80}), Bytes(got[0].body.begin(), got[0].body.begin() + 4));
  // Once the first four bytes are checked they are replaced by those of the direct file, so the
  // loop below still compares the rest of the version record.
  std::copy(expected[0].body.begin(), expected[0].body.begin() + 4, got[0].body.begin());
  // A large body deflated whole is not byte for byte the one a deflate
  // stream writes, so the trailers may lie apart: each end record names its
  // own file's trailer.
  for (size_t i = 0; i + 1 < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].opcode, got[i].opcode);
    EXPECT_EQ(expected[i].body, got[i].body);
  }
  // OpJobName directly before the end record also proves that both fix-up lists were cut out of
  // the captured file. The last four bytes of each file are the end record's body and must equal
  // the offset where OpJobName was found.
  for (const Bytes* stream : {&directBytes, &captured}) {
    const std::vector<ListedRecord> listed = ListRecords(*stream);
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(OpTrailerEnd, listed.back().opcode);
    EXPECT_EQ(OpJobName, listed[listed.size() - 2].opcode);
    DWORD trailer = 0;
    std::memcpy(&trailer, stream->data() + stream->size() - 4, 4);
    EXPECT_EQ(listed[listed.size() - 2].offset, trailer);
  }
}

}  // namespace
}  // namespace vqxtest
