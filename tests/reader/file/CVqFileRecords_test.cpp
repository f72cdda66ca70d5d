// Reading records with the spool-file object: every header form gives the
// same body, compressed bodies inflate to exactly their size, images are
// read only up to what the image code takes from the file, and a length
// that lies is refused before anything is sized for it.
#include "reader/file/CVqFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "reader/spool/CompressedRecords.h"
#include "support/base/ByteOrder.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// A one-page job whose page holds the given records; their header offsets
// go to `offsets`.
struct PageRecord {
  uint8_t opcode;
  Bytes body;
  // Chooses the header form and the compression of the body; Auto leaves the choice to the
  // builder.
  Framing framing;
};

// Offsets are appended and the vector is not cleared, so a caller that uses it for a second job
// has to empty it first.
Bytes JobWith(const JobOptions& options, const std::vector<PageRecord>& records, std::vector<size_t>* offsets,
              const TrailerContents& trailer = {}) {
  // OnePageWith requires a place for the offset of the first record; the callback already notes
  // the same offset along with the others.
  size_t first = 0;
  return OnePageWith(
      [&](SpoolBuilder& builder) {
        for (const PageRecord& record : records) {
          // Taken before the record is written, so it points at the header and not at the body.
          offsets->push_back(builder.Position());
          builder.Record(record.opcode, record.body, record.framing);
        }
      },
      &first, options, trailer);
}

class RecordsTest : public VqFileTest {
 protected:
  // Opens the bytes and seeks to `offset`.
  void OpenAt(const Bytes& bytes, size_t offset) {
    // A failure here returns to the calling test without ending it, so reads that follow would
    // fail as well.
    ASSERT_TRUE(file_.Open(Put(bytes).c_str(), 0, 0, nullptr)) << Reports();
    ASSERT_TRUE(file_.Seek(static_cast<LONG>(offset), FILE_BEGIN));
  }
  // Copies what has been read so far, which is the whole body once nothing remains.
  Bytes Body(const RecordDescriptor& record) const { return Bytes(record.data, record.data + record.consumed); }
  // The second argument of Tell is a distance taken off the position; 0 gives the position itself.
  DWORD Position() {
    DWORD at = 0;
    EXPECT_TRUE(file_.Tell(&at, 0));
    return at;
  }

  CLoggingFile file_;
};

TEST_F(RecordsTest, EveryHeaderFormReadsTheSameBody) {
  const Bytes text = CompressibleBytes(3000);
  // 300 bytes are too many for a length of one byte, so this body suits the word and dword forms,
  // while the short form gets 253 bytes.
  const Bytes small = RandomBytes(300, 5);
  const struct {
    const char* name;
    uint32_t version;
    Bytes body;
    Framing framing;
    // The codec expected in the descriptor: 0 for a stored body, 1 for gzip and 2 for raw deflate.
    BYTE codec;
  } cases[] = {
      {"word length", 12, small, Framing::Word, 0},
      {"dword length", 12, small, Framing::Dword, 0},
      {"dword length, format 7", 7, small, Framing::Dword, 0},
      {"short", 12, Bytes(253, 9), Framing::Short, 0},
      {"raw deflate, format 10", 10, text, Framing::Deflate, 2},
      {"raw deflate, format 8 (no recorded size)", 8, text, Framing::Deflate, 2},
      {"gzip, format 12", 12, text, Framing::Gzip, 1},
      {"empty", 12, {}, Framing::Short, 0},
  };
  for (const auto& c : cases) {
    JobOptions options;
    options.formatVersion = c.version;
    std::vector<size_t> offsets;
    // The second record is there to show where reading goes on: opcode 47 comes out right only if
    // the first record's length was taken correctly.
    const Bytes bytes = JobWith(options, {{46, c.body, c.framing}, {47, {1, 2, 3}, Framing::Short}}, &offsets);
    CLoggingFile file;
    ASSERT_TRUE(file.Open(Put(bytes).c_str(), 0, 0, nullptr)) << c.name << Reports();
    ASSERT_TRUE(file.Seek(static_cast<LONG>(offsets[0]), FILE_BEGIN));
    RecordDescriptor record{};
    ASSERT_TRUE(file.ReadRecordHeader(&record, ReadWholeRecord)) << c.name << Reports();
    EXPECT_EQ(record.opcode, 46);
    EXPECT_EQ(record.codec, c.codec) << c.name;
    EXPECT_EQ(record.headerOffset, offsets[0]);
    EXPECT_EQ(Bytes(record.data, record.data + record.consumed), c.body) << c.name;
    EXPECT_EQ(record.remaining, 0u);
    // The stored length, not the inflated one, leads to the next header. For the 3000 bytes of
    // text the two differ, and adding the inflated size would overshoot.
    EXPECT_EQ(record.bodyOffset + record.storedLength, offsets[1]) << c.name;
    // The next record follows, whatever the body inflated to.
    ASSERT_TRUE(file.SkipRecordRest(&record));
    ASSERT_TRUE(file.ReadRecordHeader(&record, ReadWholeRecord)) << c.name;
    EXPECT_EQ(record.opcode, 47) << c.name;
    EXPECT_TRUE(file.errors.empty()) << c.name << Reports();
  }
}

TEST_F(RecordsTest, AHeaderAloneLeavesTheBodyToReadInPieces) {
  std::vector<size_t> offsets;
  const Bytes body = RandomBytes(1000, 3);
  const Bytes bytes = JobWith({}, {{46, body, Framing::Auto}}, &offsets);
  OpenAt(bytes, offsets[0]);
  RecordDescriptor record{};
  // Reading the header alone leaves the file at the first body byte, with nothing consumed and all
  // 1000 bytes remaining.
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadHeaderOnly));
  EXPECT_EQ(record.consumed, 0u);
  EXPECT_EQ(record.remaining, 1000u);
  EXPECT_EQ(Position(), record.bodyOffset);
  // Asking for no bytes succeeds and changes nothing.
  EXPECT_TRUE(file_.ReadRecordBody(&record, 0));
  EXPECT_EQ(record.consumed, 0u);
  ASSERT_TRUE(file_.ReadRecordBody(&record, 600));
  // The second piece is put behind the first, so after 600 and 400 bytes the data is the whole
  // body in one block.
  ASSERT_TRUE(file_.ReadRecordBody(&record, 400));
  EXPECT_EQ(Body(record), body);
  // A request beyond what remains fails with code 4 and does not run on into the next record.
  EXPECT_FALSE(file_.ReadRecordBody(&record, 1)) << "nothing of the body is left";
  EXPECT_EQ(file_.errors, std::vector<int>{4});
}

TEST_F(RecordsTest, FourZeroBytesFollowEveryBodyRead) {
  std::vector<size_t> offsets;
  const Bytes bytes = JobWith({}, {{OpJobName, {'a', 'b', 'c'}, Framing::Auto}}, &offsets);
  OpenAt(bytes, offsets[0]);
  RecordDescriptor record{};
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadWholeRecord));
  // The body has no terminator of its own. Building a string from the pointer works because of the
  // zeros that follow the three letters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data)), "abc");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(record.data[3 + i], 0);
  // The buffer has to hold the body and the spare space behind it, where those zeros go.
  EXPECT_GE(file_.GetRecordBufferCapacity(), 3u + kRecordSpare);
}

TEST_F(RecordsTest, ImagesStopWhereTheImageCodeReadsOn) {
  const Bytes rleBits = {3, 0x41, 0, 0, 2, 0x42, 0, 1};
  // The 1 at the end marks the bits as run-length coded. The 256 colours of four bytes each make a
  // table of 1024 bytes.
  const Bytes rleDib = PackedDib(3, 2, 8, std::vector<uint32_t>(256, 0x00808080), rleBits, 1);
  // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows need the 16 bytes
  // given here.
  const Bytes plainDib = PackedDib(2, 2, 24, {}, Bytes(16, 0x77));
  const Bytes jpeg = RandomBytes(500, 8);
  size_t rleAt = 0, plainAt = 0, jpegAt = 0;
  const Bytes bytes = OnePageWith(
      [&](SpoolBuilder& builder) {
        builder.Dib(0xCC, Rect16{0, 0, 3, 2}, Rect16{0, 0, 30, 20}, rleDib);
        plainAt = builder.Position();
        builder.Dib(0xCC, Rect16{0, 0, 2, 2}, Rect16{0, 0, 20, 20}, plainDib);
        jpegAt = builder.Position();
        builder.Jpeg(0xCC, Rect16{0, 0, 8, 8}, Rect16{0, 0, 80, 80}, jpeg);
      },
      &rleAt);
  OpenAt(bytes, rleAt);

  RecordDescriptor record{};
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadForPlaying));
  // The 17 bytes of placement are one byte and two rectangles of four 16-bit values, 1 + 8 + 8.
  // With the 40-byte bitmap header and the table, 1081 bytes are read.
  EXPECT_EQ(record.consumed, 17u + 40 + 1024) << "placement, header and colour table";
  EXPECT_EQ(record.remaining, rleBits.size());
  EXPECT_EQ(Position(), record.bodyOffset + record.consumed) << "at the first byte of the bits";
  // Passes over the eight bytes of bits that were left unread.
  ASSERT_TRUE(file_.SkipRecordRest(&record));

  ASSERT_TRUE(file_.Seek(static_cast<LONG>(plainAt), FILE_BEGIN));
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadForPlaying));
  EXPECT_EQ(record.remaining, 0u) << "uncompressed bits are read with the record";

  ASSERT_TRUE(file_.Seek(static_cast<LONG>(jpegAt), FILE_BEGIN));
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadForPlaying));
  // For a JPEG the read stops right after the placement; even the first byte of the stream stays
  // in the file.
  EXPECT_EQ(record.consumed, 17u);
  EXPECT_EQ(record.remaining, jpeg.size());
  EXPECT_EQ(Position(), record.bodyOffset + 17);
  // The JPEG decoder reads the stream through the handle from there.
  BYTE first[4];
  DWORD got = 0;
  // Uses the system handle, not the object's Read. It finds the right bytes only if the handle's
  // own pointer was left at the start of the stream, whatever the object has read ahead.
  ASSERT_TRUE(ReadFile(file_.GetFileHandle(), first, 4, &got, nullptr));
  EXPECT_EQ(Bytes(first, first + 4), Bytes(jpeg.begin(), jpeg.begin() + 4));
  // The raw read moved the handle on by four bytes. The skip must still end at the record's end,
  // so it cannot count the remaining bytes from wherever the handle stands.
  ASSERT_TRUE(file_.SkipRecordRest(&record));
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadWholeRecord));
  EXPECT_EQ(record.opcode, OpEndPage) << "the record after the JPEG";

  ASSERT_TRUE(file_.Seek(static_cast<LONG>(rleAt), FILE_BEGIN));
  // The same record as at the start, now read in the mode that does not stop for the image code:
  // the bits are part of the data.
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadWholeRecord));
  EXPECT_EQ(record.consumed, 17 + rleDib.size()) << "read whole outside playing";
}

TEST_F(RecordsTest, RleBitsLargerThanTheirRecordAreRefused) {
  // The last argument makes the bitmap header claim 5000 bytes of bits, while the record holds
  // four.
  const Bytes dib = PackedDib(3, 2, 8, {}, {3, 0x41, 0, 1}, 1, 5000);
  size_t at = 0;
  const Bytes bytes = OnePageWith(
      [&](SpoolBuilder& b) {
        b.Dib(0xCC, Rect16{0, 0, 3, 2}, Rect16{0, 0, 3, 2}, dib);
      },
      &at);
  OpenAt(bytes, at);
  RecordDescriptor record{};
  // The claim is checked while the record is read for playing, so the image code never gets to
  // read past the record. It counts as a format error, code 6.
  EXPECT_FALSE(file_.ReadRecordHeader(&record, ReadForPlaying));
  EXPECT_EQ(file_.errors, std::vector<int>{6});
  EXPECT_TRUE(Reported("run past the record")) << Reports();
}

TEST_F(RecordsTest, LengthsThatLieAreRefusedBeforeAnythingIsSized) {
  // The body has 300 bytes. Adding 4 to 0xFFFFFFFC wraps to 0 in 32 bits, as it would for a buffer
  // with room for four more bytes; 0x7FFFFFFF is the largest signed value; 100000 is a plain
  // length that the file is too short for.
  for (const uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFCu, 0x7FFFFFFFu, 100000u}) {
    std::vector<size_t> offsets;
    Bytes bytes = JobWith({}, {{46, Bytes(300, 7), Framing::Dword}}, &offsets);
    PatchDword(bytes, offsets[0] + 3, length);  // opcode, 255, codec byte, the length
    CLoggingFile file;
    ASSERT_TRUE(file.Open(Put(bytes).c_str(), 0, 0, nullptr));
    // Read after Open, which may size the buffer itself, so that a later change can come from the
    // lying length alone.
    const DWORD capacity = file.GetRecordBufferCapacity();
    ASSERT_TRUE(file.Seek(static_cast<LONG>(offsets[0]), FILE_BEGIN));
    RecordDescriptor record{};
    // Even a read of the header alone refuses the length, so no caller gets a descriptor to size
    // something by.
    EXPECT_FALSE(file.ReadRecordHeader(&record, ReadHeaderOnly)) << length;
    EXPECT_EQ(file.errors, std::vector<int>{4}) << length;
    // An unchanged capacity shows that the refusal came before any attempt to make room.
    EXPECT_EQ(file.GetRecordBufferCapacity(), capacity) << length;
  }
  EXPECT_TRUE(Reported("Reached the end of the file")) << Reports();
}

// The TOC's largest record sizes the record buffer when the file opens, but
// no larger than the file's own bytes could inflate to: a file of a few
// hundred bytes that claims a gigabyte gets no gigabyte made (and cleared)
// on every open, and still reads.
TEST_F(RecordsTest, ATocCannotAskForABufferBeyondWhatTheFileHolds) {
  size_t at = 0;
  const Bytes bytes = OnePageWith(
      [](SpoolBuilder& b) {
        b.FillRect(0x5A, Rect16{1, 2, 3, 4});
        // Sixteen bytes short of a gigabyte, written into a TOC that is otherwise true.
        b.Toc().largestRecord = 0x3FFFFFF0;
      },
      &at);
  // The upper bound below follows from the file's size, so the test means something only while the
  // job stays small.
  ASSERT_LT(bytes.size(), 1000u);
  CLoggingFile file;
  ASSERT_TRUE(file.Open(Put(bytes).c_str(), 0, 0, nullptr)) << Reports();
  EXPECT_LE(file.GetRecordBufferCapacity(), MaxInflatedSize(static_cast<DWORD>(bytes.size())) + kRecordSpare);
  ASSERT_TRUE(file.Seek(static_cast<LONG>(at), FILE_BEGIN));
  RecordDescriptor record{};
  // The false claim is no reason to refuse the file: its records are still read in the smaller
  // buffer.
  EXPECT_TRUE(file.ReadRecordHeader(&record, ReadForPlaying)) << Reports();
  EXPECT_EQ(record.opcode, OpFillRect);
}

TEST_F(RecordsTest, ACompressedBodyMustInflateToItsRecordedSize) {
  const Bytes text = CompressibleBytes(2000);
  // The text inflates to 2000 bytes, so 1999 and 2001 miss by one in either direction. The third
  // value is caught by another check, against the TOC's largest record, and has its own report.
  const struct {
    const char* name;
    size_t patchAt;  // after the header offset
    uint32_t value;
    const char* report;
  } cases[] = {
      {"recorded size too small", 7, 1999, "is damaged"},
      {"recorded size too large", 7, 2001, "is damaged"},
      {"recorded size above the TOC's largest", 7, 0x10000000, "larger than the table of contents allows"},
  };
  for (const auto& c : cases) {
    std::vector<size_t> offsets;
    JobOptions options;
    Bytes bytes = JobWith(options, {{46, text, Framing::Deflate}}, &offsets);
    // The opcode, the 255, the codec byte and the four bytes of stored length make 7, so the
    // recorded size stands at offset 7 of the header.
    PatchDword(bytes, offsets[0] + c.patchAt, c.value);
    CLoggingFile file;
    ASSERT_TRUE(file.Open(Put(bytes).c_str(), 0, 0, nullptr));
    ASSERT_TRUE(file.Seek(static_cast<LONG>(offsets[0]), FILE_BEGIN));
    RecordDescriptor record{};
    EXPECT_FALSE(file.ReadRecordHeader(&record, ReadWholeRecord)) << c.name;
    EXPECT_EQ(file.errors, std::vector<int>{6}) << c.name;
    EXPECT_TRUE(Reported(c.report)) << c.name << Reports();
  }
}

// Raw-deflate bodies are inflated from the bytes read ahead when they lie
// there and from a copy of the body when they run past them: bodies that
// fit, that cross the end of what was read ahead, and that are larger than
// it, read one after the other.
TEST_F(RecordsTest, CompressedBodiesInsideAndAcrossTheReadAhead) {
  // Random bytes hardly shrink, so their stored length stays close to the size given and decides
  // where a body lies relative to the bytes read ahead. The compressible 200000 bytes are the
  // opposite: few stored, many inflated. The short last body shows that the position is still
  // right after the large ones.
  const std::vector<Bytes> bodies = {CompressibleBytes(3000),   RandomBytes(20000, 1),
                                     RandomBytes(20000, 2),     RandomBytes(kReadAheadSize * 3, 3),
                                     CompressibleBytes(200000), RandomBytes(500, 4)};
  std::vector<PageRecord> records;
  for (const Bytes& body : bodies) records.push_back({46, body, Framing::Deflate});
  std::vector<size_t> offsets;
  const Bytes job = JobWith({}, records, &offsets);
  // The only seek in this test. From here on a header is found only where the body before it
  // ended.
  OpenAt(job, offsets[0]);
  for (size_t n = 0; n < bodies.size(); ++n) {
    RecordDescriptor record{};
    ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadWholeRecord)) << n << Reports();
    // Makes sure that the builder really compressed the body, random ones too, and did not store
    // it.
    EXPECT_EQ(record.codec, 2) << n;
    EXPECT_EQ(record.headerOffset, offsets[n]);
    EXPECT_EQ(Body(record), bodies[n]) << n;
  }
  EXPECT_TRUE(file_.errors.empty()) << Reports();
}

// A body cut short (its stored length made smaller, in and past the bytes
// read ahead) is damaged, whatever its first part inflated to.
TEST_F(RecordsTest, ACompressedBodyCutShortIsDamaged) {
  for (const Bytes& body : {CompressibleBytes(5000), RandomBytes(kReadAheadSize * 2, 5)}) {
    // From a single missing byte up to a larger gap, so the end of the deflate stream is lost in
    // small and in large part.
    for (uint32_t cut : {1u, 4u, 100u}) {
      std::vector<size_t> offsets;
      Bytes bytes = JobWith({}, {{46, body, Framing::Deflate}, {47, {1, 2, 3}, Framing::Short}}, &offsets);
      const size_t lengthAt = offsets[0] + 3;  // opcode, 255, codec byte, the stored length
      const uint32_t stored = LoadLittleEndian32(&bytes[lengthAt]);
      // The bytes cut off stay in the file, right behind the shortened body. An inflater that read
      // on past the stored length would find them and succeed, so the test shows that it stops at
      // that length.
      PatchDword(bytes, lengthAt, stored - cut);
      CLoggingFile file;
      ASSERT_TRUE(file.Open(Put(bytes).c_str(), 0, 0, nullptr));
      ASSERT_TRUE(file.Seek(static_cast<LONG>(offsets[0]), FILE_BEGIN));
      RecordDescriptor record{};
      EXPECT_FALSE(file.ReadRecordHeader(&record, ReadWholeRecord)) << body.size() << ", cut " << cut;
      EXPECT_EQ(file.errors, std::vector<int>{6}) << body.size() << ", cut " << cut;
      EXPECT_TRUE(Reported("is damaged")) << Reports();
    }
  }
}

TEST_F(RecordsTest, UnknownCodecsAndCompressedRecordsWithoutATocAreFormatErrors) {
  std::vector<size_t> offsets;
  Bytes bytes = JobWith({}, {{46, CompressibleBytes(1000), Framing::Deflate}}, &offsets);
  // The third header byte is the codec. The value 7 is none of those used for stored, gzip or
  // deflate bodies, and the report has to name it.
  bytes[offsets[0] + 2] = 7;
  OpenAt(bytes, offsets[0]);
  RecordDescriptor record{};
  EXPECT_FALSE(file_.ReadRecordHeader(&record, ReadWholeRecord));
  EXPECT_TRUE(Reported("unknown compression 7")) << Reports();

  // JobWith appends, so without this offsets[0] would still belong to the first job.
  offsets.clear();
  TrailerContents noToc;
  noToc.toc = false;
  CLoggingFile file;
  ASSERT_TRUE(file.Open(Put(JobWith({}, {{46, CompressibleBytes(1000), Framing::Deflate}}, &offsets, noToc)).c_str(), 0,
                        0, nullptr));
  ASSERT_TRUE(file.Seek(static_cast<LONG>(offsets[0]), FILE_BEGIN));
  EXPECT_TRUE(file.ReadRecordHeader(&record, ReadHeaderOnly)) << "the header alone needs no TOC";
  // The body is another matter: the TOC's largest record limits what a body may inflate to, and
  // without a TOC there is no such limit to check against.
  EXPECT_FALSE(file.ReadRecordBody(&record, record.remaining));
  EXPECT_EQ(file.errors, std::vector<int>{6});
  EXPECT_TRUE(Reported("comes before the table of contents")) << Reports();
}

TEST_F(RecordsTest, TheRecordBufferGrowsOnlyAndKeepsItsBlockWhenItCannot) {
  CLoggingFile file;
  // Works on an object that never opened a file.
  BYTE* first = file.ReserveRecordBuffer(100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(file.ReserveRecordBuffer(100), first);
  // A smaller request returns the same block and leaves the capacity at 100; the buffer does not
  // shrink.
  EXPECT_EQ(file.ReserveRecordBuffer(10), first);
  // Makes the next allocation fail and no later one, as the same request succeeds further down.
  platform::InjectMemoryFault(platform::MemoryFaultOp::Alloc);
  EXPECT_EQ(file.ReserveRecordBuffer(5000), nullptr);
  // The old block and its capacity have to outlive the failure, so new memory must be obtained
  // before the old is given up.
  EXPECT_EQ(file.GetRecordBufferCapacity(), 100u);
  EXPECT_TRUE(Reported("could not allocate opcode data buffer of 5000 bytes")) << Reports();
  EXPECT_EQ(file.errors, std::vector<int>{1});
  BYTE* grown = file.ReserveRecordBuffer(5000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(file.GetRecordBufferCapacity(), 5000u);
  // Afterwards the capacity is 0, so a later reservation has to allocate again.
  file.FreeRecordBuffer();
  EXPECT_EQ(file.GetRecordBufferCapacity(), 0u);
}

TEST_F(RecordsTest, SeekReadAndWriteLeaveTheHandlesPointerWithTheObject) {
  std::vector<size_t> offsets;
  const Bytes bytes =
      JobWith({}, {{46, {1}, Framing::Short}, {47, {2}, Framing::Short}, {48, {3}, Framing::Short}}, &offsets);
  OpenAt(bytes, offsets[0]);
  RecordDescriptor record{};
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadWholeRecord));
  // Reading a whole record leaves the object at the next header, even though more bytes may have
  // been read ahead.
  EXPECT_EQ(Position(), offsets[1]);
  BYTE head[2];
  ASSERT_TRUE(file_.Read(head, 2));
  // Read gives plain bytes without interpreting them: the first byte of the second record is its
  // opcode.
  EXPECT_EQ(head[0], 47);
  // Moving by 0 from the current place asks Windows for the handle's pointer. It has to agree with
  // the object's own position after the two bytes.
  EXPECT_EQ(SetFilePointer(file_.GetFileHandle(), 0, nullptr, FILE_CURRENT), offsets[1] + 2);
  ASSERT_TRUE(file_.Seek(static_cast<LONG>(offsets[2]), FILE_BEGIN));
  EXPECT_EQ(SetFilePointer(file_.GetFileHandle(), 0, nullptr, FILE_CURRENT), offsets[2]);
  // Read after a seek: the record must come from the new position and not from bytes kept from
  // before it.
  ASSERT_TRUE(file_.ReadRecordHeader(&record, ReadWholeRecord));
  EXPECT_EQ(record.opcode, 48);
}

TEST_F(RecordsTest, SeekingKeepsTheSigned32BitDistance) {
  std::vector<size_t> offsets;
  OpenAt(JobWith({}, {}, &offsets), 0);
  // As a signed 32-bit distance this is -1, one byte before the start of the file, and is refused
  // with code 3. Taken as unsigned it would be a place far behind the end.
  EXPECT_FALSE(file_.Seek(static_cast<LONG>(0xFFFFFFFF), FILE_BEGIN));
  EXPECT_EQ(file_.errors, std::vector<int>{3});
  EXPECT_TRUE(file_.Seek(-4, FILE_END));
  DWORD at = 0;
  // The seek went to four bytes before the end and Tell takes off another four, which gives the
  // file size less 8.
  EXPECT_TRUE(file_.Tell(&at, 4));
  EXPECT_EQ(at, file_.GetFileSize() - 8);
}

}  // namespace
}  // namespace vqxtest
