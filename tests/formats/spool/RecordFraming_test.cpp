// Record framing and reading: every header form by format version reads the
// same body; compressed bodies read only when they are whole and inflate to
// their recorded size; lengths past the file are refused; unknown opcodes
// are skipped by their length; and the small document bodies.
#include "formats/spool/RecordFraming.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/spool/SpoolBodies.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/user/messagebox.h"
#include "reader/spool/CRecordStream.h"
#include "reader/spool/CompressedRecords.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

using namespace fixtures;

namespace {

// Builds spool jobs in memory, reads their records back through CRecordStream and compares status,
// header fields and body. JobWithRecord supplies the bytes, the record's offset and the TOC's
// largest-record value; ReadAt opens them in a new stream, and the damage tests patch or cut the
// bytes in between. A stream needs Init before it reads, and SetLargestRecord before it reads a
// compressed body. Further tests call the header and document-body decoders directly on byte
// arrays, and write compressed records to a file to read them again.
constexpr uint8_t kOpcode = 12;  // OpClipRects: any record that may be compressed

// The values run 7, 38, 69 and so on modulo 256. As 31 is odd, they repeat only after 256 bytes,
// so a body read from a slightly wrong offset does not compare equal.
Bytes Body(size_t size) {
  Bytes body(size);
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(i * 31 + 7);
  return body;
}

// A job whose only page record is a body in the framing; the record's
// offset goes to *at and the TOC's largest-record value to *largest.
Bytes JobWithRecord(uint32_t version, const Bytes& body, Framing framing, size_t* at, uint32_t* largest) {
  JobOptions options;
  options.formatVersion = version;
  SpoolBuilder b(options);
  b.StartDoc();
  b.StartPage();
  *at = b.Position();
  b.Record(kOpcode, body, framing);
  b.EndPage();
  b.EndDoc();
  const Bytes job = b.Finish();
  *largest = b.Toc().largestRecord;
  return job;
}

class RecordFramingTest : public vqxtest::SpoolTest {
 protected:
  // Reads the record at `at` of the bytes as a file of the version.
  RecordStatus ReadAt(const Bytes& bytes, uint32_t version, size_t at, SpoolRecord* record,
                      std::optional<uint32_t> largest) {
    // The stream is kept in the fixture so that a test can go on from the record just read, with
    // SkipRecord or GetPosition. Each call replaces the stream of the call before.
    stream_ = std::make_unique<CRecordStream>(OpenBytes(bytes), version);
    EXPECT_EQ(stream_->Init(), RecordStatus::Ok);
    // Without a value the stream stays as it is before any TOC has been seen, which the NoToc test
    // relies on.
    if (largest) stream_->SetLargestRecord(*largest);
    return stream_->ReadRecordAt(static_cast<DWORD>(at), record);
  }
  std::unique_ptr<CRecordStream> stream_;
};

// --- Header forms -------------------------------------------------------------

struct FormCase {
  const char* name;
  uint32_t version;
  Framing framing;
  // The length of the body before compression, which is also the length it must read back with.
  size_t size;
  // The header byte after the opcode: the length itself up to 253, 254 when a 16-bit length
  // follows, 255 for the 32-bit form.
  uint8_t sizeCode;
  // 0 for a plain body, 1 for gzip, 2 for deflate.
  uint8_t codec;
  // True when the header also records the inflated size; among these cases that is the compressed
  // records of formats 10 and 12.
  bool uncompressedKnown;
};

class RecordForms : public RecordFramingTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(RecordForms, EveryFormReadsTheSameBody) {
  const FormCase& c = GetParam();
  const Bytes body = Body(c.size);
  size_t at = 0;
  uint32_t largest = 0;
  const Bytes job = JobWithRecord(c.version, body, c.framing, &at, &largest);
  SpoolRecord record;
  // The TOC's largest-record value is set for each form, since the compressed ones cannot be read
  // without it.
  ASSERT_EQ(ReadAt(job, c.version, at, &record, largest), RecordStatus::Ok);
  EXPECT_EQ(record.header.opcode, kOpcode);
  EXPECT_EQ(record.header.sizeCode, c.sizeCode);
  EXPECT_EQ(record.header.codec, c.codec);
  EXPECT_EQ(record.header.uncompressedKnown, c.uncompressedKnown);
  EXPECT_EQ(record.header.headerOffset, at);
  EXPECT_EQ(Bytes(record.body, record.body + record.length), body);
  // A string that fills the body reads terminated.
  EXPECT_EQ(record.body[record.length], 0);
  // The next record (OpEndPage) follows the stored bytes.
  RecordHeader next;
  // Reading leaves the position after the stored bytes, so skipping from here must land on the
  // following header.
  ASSERT_EQ(stream_->SkipRecord(&next), RecordStatus::Ok);
  EXPECT_EQ(next.opcode, OpEndPage);
  // header.length counts the bytes stored in the file, while record.length counts the inflated
  // body; for a compressed record only the former leads to the next one.
  EXPECT_EQ(next.headerOffset, record.header.bodyOffset + record.header.length);
}

// The versions sit on both sides of two header changes: the codec byte is there in format 8 but
// not in 7, and the inflated size is there in 10 but not in 9. The 70000-byte bodies need more
// than 16 bits for their length.
INSTANTIATE_TEST_SUITE_P(ByVersion, RecordForms,
                         ::testing::Values(FormCase{"size_code_253", 12, Framing::Short, 253, 253, 0, false},
                                           FormCase{"word_300", 12, Framing::Word, 300, 254, 0, false},
                                           FormCase{"dword_codec_0", 12, Framing::Dword, 300, 255, 0, false},
                                           FormCase{"dword_v7_no_codec_byte", 7, Framing::Dword, 300, 255, 0, false},
                                           FormCase{"dword_v8", 8, Framing::Dword, 300, 255, 0, false},
                                           FormCase{"deflate_v12", 12, Framing::Deflate, 300, 255, 2, true},
                                           FormCase{"deflate_v10", 10, Framing::Deflate, 300, 255, 2, true},
                                           FormCase{"deflate_v9_up_to_toc_limit", 9, Framing::Deflate, 300, 255, 2,
                                                    false},
                                           FormCase{"deflate_v8", 8, Framing::Deflate, 300, 255, 2, false},
                                           FormCase{"gzip_v12", 12, Framing::Gzip, 300, 255, 1, true},
                                           FormCase{"gzip_v8", 8, Framing::Gzip, 70000, 255, 1, false},
                                           FormCase{"dword_large", 12, Framing::Dword, 70000, 255, 0, false}),
                         [](const ::testing::TestParamInfo<FormCase>& test) { return std::string(test.param.name); });

// --- Compressed bodies that must not read ---------------------------------------

TEST_F(RecordFramingTest, CompressedBodiesThatDoNotMatchTheirHeader) {
  const Bytes body = Body(300);
  size_t at = 0;
  uint32_t largest = 0;
  const Bytes good = JobWithRecord(12, body, Framing::Deflate, &at, &largest);
  // In format 12 the compressed header is 11 bytes: opcode, 255, codec, the stored length at +3
  // and the inflated size at +7.
  const size_t storedAt = at + 3;
  const size_t uncompressedAt = at + 7;
  // Two bytes are enough here, because 300 bytes of input deflate to far less than 65536.
  const uint32_t stored = good[storedAt] | (good[storedAt + 1] << 8);
  struct Case {
    const char* name;
    size_t patchAt;
    uint32_t value;
    uint32_t tocLargest;
    RecordStatus expected;
  };
  // Recorded sizes are tested against a body that really inflates to 300. At 301 with a limit of
  // 1000 the stream ends one byte early, a DataError; at 299 it yields more than was recorded,
  // which is TooLarge; at 301 with a limit of 300 the header alone breaks the limit.
  const Case cases[] = {
      {"stored length cut by one", storedAt, stored - 1, largest, RecordStatus::DataError},
      {"stored length cut by half", storedAt, stored / 2, largest, RecordStatus::DataError},
      {"stored length past the file", storedAt, static_cast<uint32_t>(good.size()), largest, RecordStatus::Truncated},
      {"stored length 0xFFFFFFFF", storedAt, 0xFFFFFFFF, largest, RecordStatus::Truncated},
      {"recorded size one more", uncompressedAt, 301, 1000, RecordStatus::DataError},
      {"recorded size one less", uncompressedAt, 299, 1000, RecordStatus::TooLarge},
      {"recorded size above the TOC's largest", uncompressedAt, 301, 300, RecordStatus::TooLarge},
      {"unknown codec", at + 2, 5, largest, RecordStatus::UnknownCodec},
  };
  for (const Case& c : cases) {
    // Each case patches a new copy, so exactly one header field is wrong at a time.
    Bytes bad = good;
    // The codec is a single byte; a DWORD written here would also overwrite part of the stored
    // length.
    if (c.patchAt == at + 2) {
      bad[at + 2] = static_cast<uint8_t>(c.value);
    } else {
      PatchDword(bad, c.patchAt, c.value);
    }
    SpoolRecord record;
    EXPECT_EQ(ReadAt(bad, 12, at, &record, c.tocLargest), c.expected) << c.name;
    EXPECT_EQ(stream_->GetPosition(), at) << c.name << ": the position stays at the failed record";
  }
  // A recorded size that no deflate stream of the stored length can reach
  // is refused before anything is allocated for it.
  Bytes bad = good;
  // The limit passed below equals this size, so the TOC check lets it through and the ratio check
  // has to refuse it. Deflate expands at most about 1032 to 1, and the few hundred stored bytes
  // cannot come near 1 GiB.
  PatchDword(bad, uncompressedAt, 0x3FFFFFFF);
  SpoolRecord record;
  EXPECT_EQ(ReadAt(bad, 12, at, &record, 0x3FFFFFFFu), RecordStatus::DataError);
}

TEST_F(RecordFramingTest, CompressedBodyBeforeAnyTocCannotBeRead) {
  size_t at = 0;
  uint32_t largest = 0;
  const Bytes job = JobWithRecord(12, Body(300), Framing::Deflate, &at, &largest);
  SpoolRecord record;
  // A format 12 header does record the inflated size, yet the read still needs the TOC's limit.
  EXPECT_EQ(ReadAt(job, 12, at, &record, std::nullopt), RecordStatus::NoToc);
}

TEST_F(RecordFramingTest, UnrecordedSizeMayNotPassTheTocLimit) {
  size_t at = 0;
  uint32_t largest = 0;
  const Bytes job = JobWithRecord(9, Body(300), Framing::Deflate, &at, &largest);
  SpoolRecord record;
  // Format 9 records no inflated size, so the TOC value is the only bound on the output: the
  // 300-byte body fails at 299 and fits exactly at 300.
  EXPECT_EQ(ReadAt(job, 9, at, &record, 299u), RecordStatus::TooLarge);
  EXPECT_EQ(ReadAt(job, 9, at, &record, 300u), RecordStatus::Ok);
}

TEST_F(RecordFramingTest, GzipStoredLengthWithoutTheFramingIsACutMember) {
  size_t at = 0;
  uint32_t largest = 0;
  Bytes job = JobWithRecord(12, Body(3000), Framing::Gzip, &at, &largest);
  const uint32_t stored = job[at + 3] | (job[at + 4] << 8);
  // A gzip member has a 10-byte header and an 8-byte trailer around its deflate data. Taking 18
  // off gives the length of the deflate data alone, which cuts the member before its end.
  PatchDword(job, at + 3, stored - 18);
  SpoolRecord record;
  EXPECT_EQ(ReadAt(job, 12, at, &record, largest), RecordStatus::DataError);
}

TEST_F(RecordFramingTest, StoredBodiesPastTheEndAreTruncated) {
  size_t at = 0;
  uint32_t largest = 0;
  const Bytes good = JobWithRecord(12, Body(300), Framing::Word, &at, &largest);
  // The word form has a 4-byte header. The cuts leave the opcode alone, then a header without the
  // high byte of its length, then a whole header with 196 of the 300 body bytes.
  for (size_t keep : {at + 1, at + 3, at + 200}) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
    SpoolRecord record;
    EXPECT_EQ(ReadAt(cut, 12, at, &record, largest), RecordStatus::Truncated) << keep;
  }
  SpoolRecord record;
  // An offset exactly at the end means that no record is left; one byte further is no longer a
  // valid end.
  EXPECT_EQ(ReadAt(good, 12, good.size(), &record, largest), RecordStatus::EndOfFile);
  EXPECT_EQ(ReadAt(good, 12, good.size() + 1, &record, largest), RecordStatus::Truncated);
}

TEST_F(RecordFramingTest, FailedReadIsAnIoError) {
  size_t at = 0;
  uint32_t largest = 0;
  const Bytes job = JobWithRecord(12, Body(300), Framing::Word, &at, &largest);
  stream_ = std::make_unique<CRecordStream>(OpenBytes(job), 12);
  ASSERT_EQ(stream_->Init(), RecordStatus::Ok);
  // Injected after Init has succeeded, so that the failure falls on the record read.
  platform::InjectFault({platform::FaultOp::Read, u"job.spl", 0, ERROR_READ_FAULT});
  SpoolRecord record;
  EXPECT_EQ(stream_->ReadRecordAt(static_cast<DWORD>(at), &record), RecordStatus::IoError);
  // The system error code must survive the failed read for the caller to see.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
}

// --- Unknown opcodes ----------------------------------------------------------

TEST_F(RecordFramingTest, UnassignedOpcodesAreSkippedByTheirLength) {
  JobOptions options;
  SpoolBuilder b(options);
  b.StartDoc();
  b.StartPage();
  std::vector<std::pair<uint8_t, size_t>> expected;  // opcode, body length
  // The records cover each length form, an empty body and a compressed one. The deflated record
  // must report its inflated 1000 bytes, not its stored length.
  const struct {
    uint8_t opcode;
    size_t size;
    Framing framing;
  } records[] = {{4, 7, Framing::Short},       {37, 300, Framing::Word},   {46, 0, Framing::Short},
                 {200, 70000, Framing::Dword}, {255, 253, Framing::Short}, {200, 1000, Framing::Deflate}};
  for (const auto& r : records) {
    b.Record(r.opcode, Body(r.size), r.framing);
    expected.push_back({r.opcode, r.size});
  }
  b.EndPage();
  const Bytes job = b.Finish();
  stream_ = std::make_unique<CRecordStream>(OpenBytes(job), 12);
  ASSERT_EQ(stream_->Init(), RecordStatus::Ok);
  stream_->SetLargestRecord(b.Toc().largestRecord);
  // The TOC offset of a page points at its start record, which is skipped before the unknown ones
  // are read.
  ASSERT_EQ(stream_->SetPosition(b.Toc().pages[0].offset), RecordStatus::Ok);
  RecordHeader header;
  ASSERT_EQ(stream_->SkipRecord(&header), RecordStatus::Ok);
  ASSERT_EQ(header.opcode, OpStartPage);
  for (const auto& [opcode, size] : expected) {
    SpoolRecord record;
    // Each read starts where the previous one ended, so one wrong length would show as a wrong
    // opcode in the next round.
    ASSERT_EQ(stream_->ReadRecord(&record), RecordStatus::Ok);
    EXPECT_EQ(record.header.opcode, opcode);
    EXPECT_EQ(record.length, size);
  }
  ASSERT_EQ(stream_->SkipRecord(&header), RecordStatus::Ok);
  EXPECT_EQ(header.opcode, OpEndPage);
}

// --- Header bytes ---------------------------------------------------------------

TEST(RecordHeaderBytes, DecodeCutAndOverflowingHeaders) {
  RecordHeader header;
  // The 254 announces a two-byte length, of which only one byte is there.
  const BYTE word[] = {12, 254, 1};
  const BYTE compressed[] = {12, 255, 2, 1, 0, 0, 0};
  // No bytes at all is a regular end; a header that has begun but is cut is Truncated.
  EXPECT_EQ(DecodeRecordHeader(word, 0, 0, 12, &header), RecordStatus::EndOfFile);
  EXPECT_EQ(DecodeRecordHeader(word, 1, 0, 12, &header), RecordStatus::Truncated);
  EXPECT_EQ(DecodeRecordHeader(word, 3, 0, 12, &header), RecordStatus::Truncated);
  EXPECT_EQ(DecodeRecordHeader(compressed, 7, 0, 12, &header), RecordStatus::Truncated) << "no uncompressed length";
  // The same seven bytes make a complete header in format 9, which has no inflated size. With the
  // header at offset 100 the body begins at 107.
  ASSERT_EQ(DecodeRecordHeader(compressed, 7, 100, 9, &header), RecordStatus::Ok);
  EXPECT_EQ(header.codec, 2);
  EXPECT_EQ(header.length, 1u);
  EXPECT_EQ(header.bodyOffset, 107u);
  EXPECT_FALSE(header.uncompressedKnown);
  ASSERT_EQ(DecodeRecordHeader(compressed, 7, 0, 7, &header), RecordStatus::Ok);
  EXPECT_EQ(header.codec, 0) << "below format 8 the byte after 255 is the length";
  // The length bytes are now 2, 1, 0, 0, so the codec value of the newer form becomes the low byte
  // of the length.
  EXPECT_EQ(header.length, 0x102u);
  EXPECT_EQ(DecodeRecordHeader(word, 2, 0xFFFFFFFF, 12, &header), RecordStatus::Truncated);
}

TEST(RecordHeaderBytes, EncodeByLength) {
  // The lengths lie on both sides of each change of form. 253 is the largest that fits the size
  // byte, as 254 and 255 are markers, and 65535 is the largest for the word form. At 65536 format
  // 8 adds a zero codec byte that format 7 lacks.
  const struct {
    DWORD length;
    DWORD version;
    std::vector<BYTE> expected;
  } cases[] = {
      {0, 12, {9, 0}},
      {253, 12, {9, 253}},
      {254, 12, {9, 254, 254, 0}},
      {65535, 12, {9, 254, 0xFF, 0xFF}},
      {65536, 8, {9, 255, 0, 0, 0, 1, 0}},
      {65536, 7, {9, 255, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    BYTE out[kMaxRecordHeaderSize];
    const DWORD size = EncodeRecordHeader(9, c.length, c.version, out);
    EXPECT_EQ(std::vector<BYTE>(out, out + size), c.expected) << c.length << " v" << c.version;
    RecordHeader header;
    ASSERT_EQ(DecodeRecordHeader(out, size, 0, c.version, &header), RecordStatus::Ok);
    EXPECT_EQ(header.length, c.length);
    // The header was decoded at offset 0, so the body offset equals the encoded size.
    EXPECT_EQ(header.bodyOffset, size);
  }
}

// --- Writing compressed records -------------------------------------------------

TEST_F(RecordFramingTest, WrittenCompressedRecordIsPatchedAndReadsBack) {
  HANDLE file = CreateEmpty("C:\\written.spl");
  // Four leading bytes, then a record with opcode 1 and a 6-byte body that holds format version
  // 12. The compressed record therefore starts at offset 12, not at 0, and the patch must go to
  // the right place in the file.
  const Bytes prefix = {'Q', 'U', 'I', 'L', 1, 6, 12, 0, 0, 0xC0, 0x40, 1};
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, prefix.data(), static_cast<DWORD>(prefix.size()), &written, nullptr));
  const Bytes body = vqxtest::CompressibleBytes(5000);
  DWORD stored = 0;
  ASSERT_EQ(WriteCompressedRecord(file, kOpcode, body.data(), static_cast<DWORD>(body.size()), &stored), 1);
  const BYTE after = 6;  // OpEndPage, written where the record left the pointer
  const BYTE empty = 0;
  ASSERT_TRUE(WriteFile(file, &after, 1, &written, nullptr));
  ASSERT_TRUE(WriteFile(file, &empty, 1, &written, nullptr));

  const Bytes bytes = Contents("C:\\written.spl");
  const size_t at = prefix.size();
  // The 11-byte header, the stored data and the two bytes of the end record. Had the pointer
  // stayed at the patched length, those two bytes would have overwritten the record and the file
  // would be shorter.
  ASSERT_EQ(bytes.size(), at + 11 + stored + 2);
  EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 3), Bytes({kOpcode, 255, 2}));
  // The stored length is known only after compression, so this checks the value that was patched
  // in.
  EXPECT_EQ(bytes[at + 3] | (bytes[at + 4] << 8) | (bytes[at + 5] << 16), static_cast<int>(stored));
  EXPECT_EQ(bytes[at + 7] | (bytes[at + 8] << 8), 5000);
  bool ended = false;
  // Window bits of -15 select raw deflate, without a zlib header or checksum; ended confirms that
  // the stream has its final block.
  EXPECT_EQ(vqxtest::ZlibInflate(bytes.data() + at + 11, stored, -15, &ended), body);
  EXPECT_TRUE(ended);

  SpoolRecord record;
  ASSERT_EQ(ReadAt(bytes, 12, at, &record, 5000u), RecordStatus::Ok);
  EXPECT_EQ(Bytes(record.body, record.body + record.length), body);
}

TEST_F(RecordFramingTest, WritingACompressedRecordFailsWithTheFile) {
  for (unsigned nth : {1u, 2u, 3u, 4u}) {  // header, lengths, deflate data, patch
    // Faults and logged message boxes carry over between rounds, and the count below must belong
    // to this round alone.
    platform::ClearFaults();
    platform::ClearMessageBoxLog();
    HANDLE file = CreateEmpty("C:\\failing.spl");
    platform::InjectFault({platform::FaultOp::Write, u"failing.spl", nth, ERROR_DISK_FULL});
    const Bytes body = vqxtest::CompressibleBytes(600);
    // The stored length is optional, so a null pointer is passed for it.
    EXPECT_EQ(WriteCompressedRecord(file, kOpcode, body.data(), 600, nullptr), 0) << nth;
    // Whichever write fails, the user sees one report, not one for each later step.
    EXPECT_EQ(ReportCount(), 1u) << nth;
  }
}

// --- Document bodies --------------------------------------------------------------

TEST(SpoolBodies, VersionRecord) {
  VersionRecord version;
  // The first DWORD is 0xC000000C, which holds version 12 in its low bits and the flags 0xC0000000
  // in its high bits. The word 0x0140 after it is 320.
  const BYTE full[] = {0x0C, 0, 0, 0xC0, 0x40, 0x01};
  ASSERT_TRUE(DecodeVersionRecord(full, 6, &version));
  EXPECT_EQ(version.FormatVersion(), 12u);
  EXPECT_EQ(version.Flags(), 0xC0000000u);
  EXPECT_TRUE(version.IsUnicode());
  EXPECT_EQ(version.driverVersion, 320);
  // The same object is decoded again, so the 0 shows that the 320 from before was reset.
  ASSERT_TRUE(DecodeVersionRecord(full, 5, &version));
  EXPECT_EQ(version.driverVersion, 0) << "the driver version needs 6 bytes";
  // Without the whole first DWORD there is no version, and decoding fails.
  EXPECT_FALSE(DecodeVersionRecord(full, 3, &version));
}

TEST(SpoolBodies, StartPageEx) {
  // Bit 0x80 of the first byte says whether a word follows. Without it the extra bytes 0x34 0x12
  // are ignored and read as zero; with it a body that holds only half the word fails. An empty
  // body is valid and gives zeros.
  const struct {
    std::vector<BYTE> body;
    bool ok;
    std::vector<BYTE> bytes;
  } cases[] = {
      {{}, true, {0, 0, 0}},
      {{0x01}, true, {1, 0, 0}},
      {{0x01, 0x34, 0x12}, true, {1, 0, 0}},
      {{0x81, 0xFE, 0xFF}, true, {0x81, 0xFE, 0xFF}},
      {{0x80, 0x01}, false, {0x80, 0, 0}},
  };
  for (const auto& c : cases) {
    BYTE out[3];
    EXPECT_EQ(DecodeStartPageEx(c.body.data(), static_cast<DWORD>(c.body.size()), out), c.ok);
    // The output is compared for the failing case as well: the first byte is kept and the word is
    // zero.
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), c.bytes);
  }
}

TEST(SpoolBodies, TrailerEndAndFixups) {
  const BYTE end[] = {0xEC, 0, 0, 0};
  DWORD offset = 0;
  EXPECT_TRUE(DecodeTrailerEnd(end, 4, &offset));
  EXPECT_EQ(offset, 236u);
  EXPECT_FALSE(DecodeTrailerEnd(end, 3, &offset));

  const BYTE fixups[] = {0x10, 0, 0, 0, 0x2C, 1, 0, 0, 0x20, 0, 0, 0, 5, 0, 0, 0, 0xAA};
  // Two pairs of 8 bytes and one stray byte make 17, and the incomplete pair is not counted.
  EXPECT_EQ(FixupCount(sizeof fixups), 2u);
  DWORD value = 0;
  // The index counts from 0, so 1 is the second pair and 2, the count itself, is refused.
  ASSERT_TRUE(GetFixup(fixups, sizeof fixups, 1, &offset, &value));
  EXPECT_EQ(offset, 0x20u);
  EXPECT_EQ(value, 5u);
  EXPECT_FALSE(GetFixup(fixups, sizeof fixups, 2, &offset, &value));
}

TEST(SpoolBodies, ApplicationDataInBothForms) {
  // The older form: 2 bytes skipped, then exactly 32 bytes of data.
  Bytes old(34, 0);
  // Each byte holds its own index, so the returned data must run from 2 to 33.
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<BYTE>(i);
  const BYTE* data = DecodeAppDataOld(old.data(), 34);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Bytes(data, data + 32), Bytes(old.begin() + 2, old.end()));
  EXPECT_EQ(DecodeAppDataOld(old.data(), 33), nullptr) << "one byte short of its data";

  // A DWORD key, then data of whatever length remains: here 6 - 4 = 2 bytes.
  const BYTE keyed[] = {0x34, 0x12, 0, 0, 9, 8};
  DWORD key = 0, size = 0;
  ASSERT_TRUE(DecodeAppData(keyed, sizeof keyed, &key, &data, &size));
  EXPECT_EQ(key, 0x1234u);
  EXPECT_EQ(Bytes(data, data + size), (Bytes{9, 8}));
  ASSERT_TRUE(DecodeAppData(keyed, 4, &key, &data, &size)) << "a key without data";
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(DecodeAppData(keyed, 3, &key, &data, &size));
}

}  // namespace
