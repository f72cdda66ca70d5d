// The driver's record stream writer: header forms, compressed bodies with
// their patched sizes, the version record, object ids and the TOC flag at
// the 0x10000000 boundary, and the sticky error flag.
#include "driver/graphics/CRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/WgzStream.h"
#include "driver/graphics/CPageList.h"
#include "platform/kernel/files/faults.h"
#include "support/system/files/File.h"
#include "tests/reader/spool_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes, lowest first, at any alignment; the caller makes sure that at + 3 lies inside.
// The top byte is widened to DWORD first because shifting it as an int could reach the sign bit.
DWORD Dword(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

class RecordWriterTest : public vqxtest::SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    ASSERT_TRUE(file_.Create(u"C:\\job.spl"));
    writer_.Attach(&file_);
  }
  void TearDown() override {
    // The writer lets go of the file before the file is closed, and faults a test left behind are
    // lifted before the base fixture cleans up.
    writer_.Detach();
    file_.Close();
    platform::ClearFaults();
    SpoolTest::TearDown();
  }
  // What the file holds once the writer's buffer is out.
  Bytes Written() {
    EXPECT_TRUE(writer_.Flush());
    return Contents("C:\\job.spl");
  }

  File file_;
  CRecordWriter writer_;
};

TEST_F(RecordWriterTest, HeadersTakeTheFormOfTheBodySizeAndCompressedBodiesInflateToTheBody) {
  struct Case {
    DWORD size;
    bool compression;
    Bytes header;  // for compressed records: opcode, 255, codec; the sizes follow
  };
  // Bodies up to 253 bytes put their size in the second header byte. From 254 on that byte is 254
  // with a two-byte size behind it, and from 65536 on it is 255 with a codec and a four-byte size.
  // With compression, bodies of 254 bytes and more take 255 and codec 2, then the stored size at
  // offset 3, the full size at offset 7 and the deflated body at offset 11.
  const Case cases[] = {
      {0, false, {14, 0}},
      {253, false, {14, 253}},
      {254, false, {14, 254, 254, 0}},
      {65535, false, {14, 254, 0xFF, 0xFF}},
      {65536, false, {14, 255, 0, 0x00, 0x00, 0x01, 0x00}},
      {0, true, {14, 0}},
      {253, true, {14, 253}},
      {254, true, {14, 255, 2}},
      {16384, true, {14, 255, 2}},
      {16385, true, {14, 255, 2}},
      {65535, true, {14, 255, 2}},
      {65536, true, {14, 255, 2}},
  };
  // Whole (RecordWrite) or begun, written and finished, as long records are.
  for (const Case& c : cases)
    for (const bool begun : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.size << (c.compression ? " compressed" : " stored")
                                      << (begun ? " begun" : ""));
      // Each round starts on an empty file. The counts checked at the end hold because attaching
      // starts them anew: after the 65536-byte round the next one expects a largest record of 0.
      ASSERT_TRUE(file_.Create(u"C:\\job.spl"));
      writer_.Attach(&file_);
      writer_.SetCompression(c.compression);
      const Bytes body = vqxtest::CompressibleBytes(c.size);
      if (begun) {
        ASSERT_TRUE(writer_.RecordBegin(14, c.size, false) && writer_.StreamWrite(body.data(), c.size) &&
                    writer_.RecordFinish());
      } else {
        ASSERT_TRUE(writer_.RecordWrite(14, c.size, body.data()));
      }
      // The sizes of a compressed record are known after its body, so this record also shows that
      // writing went on at the end of the body and not behind the patched header.
      ASSERT_TRUE(writer_.RecordWrite(6, 0, nullptr));  // a record behind it
      const Bytes file = Written();
      ASSERT_GE(file.size(), c.header.size());
      EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(c.header.size())), c.header);
      size_t next = c.header.size() + c.size;
      // Three expected header bytes occur in the compressed cases alone; the stored forms have
      // two, four or seven.
      if (c.header.size() == 3) {
        const DWORD stored = Dword(file, 3);
        EXPECT_EQ(Dword(file, 7), c.size);
        ASSERT_LE(11 + stored, file.size());
        bool ended = false;
        // Window bits of -15 make zlib read raw deflate data, without a zlib header or checksum.
        EXPECT_EQ(vqxtest::ZlibInflate(file.data() + 11, stored, -15, &ended), body);
        EXPECT_TRUE(ended);
        next = 11 + stored;
      } else {
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(c.header.size()), file.begin() + static_cast<long>(next)),
                  body);
      }
      EXPECT_EQ(Bytes(file.begin() + static_cast<long>(next), file.end()), (Bytes{6, 0}));
      EXPECT_EQ(writer_.StreamOffset(), file.size());
      EXPECT_EQ(writer_.Last().opcode, 6);
      EXPECT_EQ(writer_.Last().offset, next);
      EXPECT_EQ(writer_.Last().count, 2u);
      // The largest record is measured by its body before compression.
      EXPECT_EQ(writer_.Statistics().largestRecord, c.size);
    }
}

// A compressed body is gathered and deflated whole while it fits the
// deflate stream's buffer, and streamed when it outgrows it: either way the
// stored bytes are one complete raw deflate stream of the body, however the
// body was handed over, and records behind the buffer's end keep theirs.
TEST_F(RecordWriterTest, CompressedBodiesAreOneDeflateStreamHoweverTheyAreWritten) {
  writer_.SetCompression(true);
  // 254 is the shortest body that gets compressed; the others lie just below, at, just above and
  // well beyond the size where gathering turns into streaming.
  const DWORD sizes[] = {254, 300, kWgzBufferSize - 1, kWgzBufferSize, kWgzBufferSize + 1, 3 * kWgzBufferSize + 5};
  const DWORD pieces[] = {1, 7, 254, 70000};
  std::vector<Bytes> bodies;
  for (int round = 0; round < 40; ++round) {  // enough to pass the output buffer's end many times
    for (DWORD size : sizes) {
      for (DWORD piece : pieces) {
        Bytes body = vqxtest::CompressibleBytes(size);
        // The first byte carries the round, so that a record holding the body of another round
        // would not compare equal.
        body[0] = static_cast<uint8_t>(round);
        ASSERT_TRUE(writer_.RecordBegin(30, size, false));
        // The last piece is cut to what remains: 300 bytes in pieces of 254 are written as 254 and
        // 46.
        for (DWORD at = 0; at < size; at += piece)
          ASSERT_TRUE(writer_.StreamWrite(body.data() + at, std::min(piece, size - at)));
        ASSERT_TRUE(writer_.RecordFinish());
        bodies.push_back(std::move(body));
      }
    }
  }
  const Bytes file = Written();
  // Walks the 960 records by their own stored sizes; one wrong size would put the next header
  // check on the wrong bytes.
  size_t at = 0;
  for (const Bytes& body : bodies) {
    ASSERT_LE(at + 11, file.size());
    ASSERT_EQ(Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 3),
              (Bytes{30, 255, 2}));
    const DWORD stored = Dword(file, at + 3);
    EXPECT_EQ(Dword(file, at + 7), body.size());
    ASSERT_LE(at + 11 + stored, file.size());
    bool ended = false;
    EXPECT_EQ(vqxtest::ZlibInflate(file.data() + at + 11, stored, -15, &ended), body)
        << "body of " << body.size() << " bytes at " << at;
    EXPECT_TRUE(ended);
    at += 11 + stored;
  }
  // No bytes are left behind the last record.
  EXPECT_EQ(at, file.size());
}

// Short records fill the buffer whole or not at all: those that meet its end
// must come out as those that do not, in order, with their headers.
TEST_F(RecordWriterTest, ShortRecordsAcrossTheBufferEndKeepTheirBytes) {
  writer_.SetCompression(true);  // short bodies stay stored all the same
  Bytes expected;
  DWORD count = 0, lastOffset = 0;
  // Steps of 37 modulo 254 give 0, 37, 74 and so on to 222, then 5. As 37 and 254 have no common
  // factor, all sizes from 0 to 253 come up before one repeats, which varies where a record meets
  // the buffer's end.
  for (DWORD size = 0; expected.size() < 3 * CRecordWriter::kOutputBufferSize + 1000; size = (size + 37) % 254) {
    Bytes body(size);
    for (DWORD i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(count + i);
    const BYTE opcode = static_cast<BYTE>(1 + count % 40);
    // Taken before the header is appended, because the writer reports the offset of the header and
    // not of the body.
    lastOffset = static_cast<DWORD>(expected.size());
    expected.push_back(opcode);
    expected.push_back(static_cast<uint8_t>(size));
    expected.insert(expected.end(), body.begin(), body.end());
    ASSERT_TRUE(writer_.RecordWrite(opcode, size, body.data()));
    ++count;
  }
  EXPECT_EQ(writer_.StreamOffset(), expected.size());
  EXPECT_EQ(writer_.Last().offset, lastOffset);
  EXPECT_EQ(writer_.Last().count, count);
  EXPECT_EQ(writer_.Last().codec, kCodecStored);
  EXPECT_EQ(writer_.Statistics().largestRecord, 253u);
  EXPECT_EQ(Written(), expected);
}

TEST_F(RecordWriterTest, AShortRecordMayEndTheStreamAtTheLastThirtyTwoBitOffset) {
  // The stream stands at 0xFFFFFFF3; 2 header bytes and 10 body bytes bring it to exactly
  // 0xFFFFFFFF. The empty record after it needs 2 more bytes, which no 32-bit offset can count.
  writer_.SetStreamOffsetForTest(0xFFFFFFFFu - 12);
  const Bytes body(10, 7);
  EXPECT_TRUE(writer_.RecordWrite(14, 10, body.data()));
  EXPECT_EQ(writer_.StreamOffset(), 0xFFFFFFFFu);
  EXPECT_FALSE(writer_.RecordWrite(6, 0, nullptr));
  EXPECT_TRUE(writer_.Failed());
}

TEST_F(RecordWriterTest, RecordsThatRefuseCompressionAndImageRecordsStayStored) {
  writer_.SetCompression(true);
  const Bytes body = vqxtest::CompressibleBytes(300);
  // The last argument refuses compression, so 300 bytes take the two-byte size form: 300 is
  // 0x012C, stored as 2C 01, and the record is 4 + 300 = 304 bytes long.
  ASSERT_TRUE(writer_.RecordBegin(31, 300, true));
  ASSERT_TRUE(writer_.StreamWrite(body.data(), 300));
  ASSERT_TRUE(writer_.RecordFinish());
  // An image record: codec 0 and a size patched after the body.
  DWORD sizeOffset = 0;
  ASSERT_TRUE(writer_.RecordBeginCompressed(18, 0, &sizeOffset));
  // The size field follows opcode, 255 and codec, hence 3 bytes into the record that starts at
  // 304.
  EXPECT_EQ(sizeOffset, 304u + 3);
  ASSERT_TRUE(writer_.StreamWrite(body.data(), 5));
  ASSERT_TRUE(writer_.PatchDword(sizeOffset, 5));
  const Bytes file = Written();
  ASSERT_EQ(file.size(), 304u + 7 + 5);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{31, 254, 0x2C, 0x01}));
  EXPECT_EQ(Bytes(file.begin() + 304, file.begin() + 311), (Bytes{18, 255, 0, 5, 0, 0, 0}));
}

TEST_F(RecordWriterTest, PatchesReachBytesInTheBufferAndBytesAlreadyInTheFile) {
  // Larger than the output buffer, so that the 8 bytes written before it have reached the file by
  // the time offset 2 is patched.
  const Bytes filler(CRecordWriter::kOutputBufferSize + 100, 0xAB);
  ASSERT_TRUE(writer_.StreamWrite(filler.data(), 8));
  ASSERT_TRUE(writer_.StreamWrite(filler.data(), static_cast<DWORD>(filler.size())));
  ASSERT_TRUE(writer_.StreamWrite(filler.data(), 8));
  ASSERT_TRUE(writer_.PatchDword(2, 0x11223344));                           // in the file
  ASSERT_TRUE(writer_.PatchDword(writer_.StreamOffset() - 4, 0x55667788));  // in the buffer
  ASSERT_TRUE(writer_.StreamWriteDword(0x01020304));                        // the position stays at the end
  const Bytes file = Written();
  // Two runs of 8 filler bytes and the final DWORD add 20.
  ASSERT_EQ(file.size(), filler.size() + 20);
  EXPECT_EQ(Dword(file, 2), 0x11223344u);
  EXPECT_EQ(Dword(file, file.size() - 8), 0x55667788u);
  EXPECT_EQ(Dword(file, file.size() - 4), 0x01020304u);
  // Byte 6 is the first behind the patched bytes 2 to 5 and keeps its filler value.
  EXPECT_EQ(file[6], 0xAB);
}

TEST_F(RecordWriterTest, TheVersionRecordFollowsTheMagicAtOffsetsFourToEleven) {
  ASSERT_TRUE(writer_.StreamWriteDword(kSpoolSignature));
  ASSERT_TRUE(writer_.WriteVersionRecord());
  ASSERT_TRUE(writer_.WriteStringRecordAnsi(OpJobName, "Job"));
  const Bytes file = Written();
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 12), (Bytes{'Q', 'U', 'I', 'L', 1, 6, 0x0C, 0, 0, 0xC0, 0x40, 0x01}));
  // The ANSI text is stored as UTF-16 with its null: 4 characters make 8 bytes.
  EXPECT_EQ(Bytes(file.begin() + 12, file.end()), (Bytes{OpJobName, 8, 'J', 0, 'o', 0, 'b', 0, 0, 0}));
}

TEST_F(RecordWriterTest, ObjectIdsAreOffsetsBelowTheLimitAndCountersAbove) {
  std::atomic<DWORD> counter{1};
  // Below the limit the id is the offset with 0x20000000 added, and the counter is left alone: the
  // first id taken from it further down is still 1.
  EXPECT_EQ(MakeObjectId(kObjectOffsetLimit - 1, counter), 0x2FFFFFFFu);
  EXPECT_EQ(MakeObjectId(4, counter), 0x20000004u);
  EXPECT_EQ(MakeObjectId(kObjectOffsetLimit, counter), 1u);
  EXPECT_EQ(MakeObjectId(0x80000000, counter), 2u);
  // A counter that has reached 0x10000000 starts again at 1, so ids can repeat after that many
  // objects.
  counter = 0x10000000;  // the next value would leave the id range
  EXPECT_EQ(MakeObjectId(kObjectOffsetLimit, counter), 1u);
  EXPECT_EQ(MakeObjectId(kObjectOffsetLimit, counter), 2u);
}

TEST_F(RecordWriterTest, TheTocSaysIdsAreOffsetsOnlyWhileTheStreamIsBelowTheLimit) {
  CPageList pages;
  ASSERT_TRUE(pages.Start());
  for (int i = 0; i < 101; ++i) {
    TocPageEntry* entry = pages.Add();
    ASSERT_NE(entry, nullptr);
    entry->offset = static_cast<DWORD>(100 + i);
  }
  // The entries spill into a second node, so writing the TOC has to follow the list from node to
  // node in order.
  EXPECT_EQ(pages.NodeCount(), 2u);
  // The TOC record takes 4 + 52 + 28 * 101 = 2884 bytes. Begun 200 bytes below the limit it ends
  // above it, and the flag is still expected: where the record starts decides.
  for (const DWORD start : {kObjectOffsetLimit - 200, kObjectOffsetLimit}) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(file_.Create(u"C:\\job.spl"));
    writer_.Attach(&file_);
    writer_.SetStreamOffsetForTest(start);
    // Cleared so that the flag set in the first round cannot show up in the second.
    writer_.Statistics().tocFlags = 0;
    TocHeader header{};
    header.format = kNativeTocFormat;
    header.resolution = 300;
    ASSERT_TRUE(writer_.WriteToc(header, pages));
    const Bytes file = Written();
    // The test offset moves the writer's count and not the file, so the record lies at the start
    // of the file.
    ASSERT_EQ(file.size(), 4u + 52 + 28 * 101);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{OpToc, 254, 0x40, 0x0B}));
    EXPECT_EQ(Dword(file, 4 + 2), start < kObjectOffsetLimit ? kTocIdsAreOffsets : 0u);
    EXPECT_EQ(Dword(file, 4 + 48), 101u);
    for (DWORD i = 0; i < 101; ++i) EXPECT_EQ(Dword(file, 4 + 52 + 28 * i), 100 + i);
  }
}

TEST_F(RecordWriterTest, OnceTheErrorFlagIsSetNothingMoreReachesTheFile) {
  ASSERT_TRUE(writer_.RecordWrite(5, 0, nullptr));
  ASSERT_TRUE(writer_.Flush());
  writer_.SetFailed();
  const BYTE byte = 1;
  EXPECT_FALSE(writer_.StreamWrite(&byte, 1));
  // Even a write of no bytes reports the failure.
  EXPECT_FALSE(writer_.StreamWrite(&byte, 0));
  EXPECT_FALSE(writer_.RecordWrite(6, 1, &byte));
  EXPECT_FALSE(writer_.WriteVersionRecord());
  EXPECT_FALSE(writer_.PatchDword(0, 7));
  EXPECT_FALSE(writer_.Flush());
  EXPECT_EQ(Contents("C:\\job.spl"), (Bytes{5, 0}));
}

TEST_F(RecordWriterTest, AFailedFileWriteSetsTheErrorFlag) {
  // Disk full on the first write that reaches the file: the flush of the
  // buffer, or the compressor's own output.
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    ASSERT_TRUE(file_.Create(u"C:\\job.spl"));
    writer_.Attach(&file_);
    writer_.SetCompression(compressed);
    platform::InjectFault({platform::FaultOp::Write, u"job.spl", 0, ERROR_DISK_FULL});
    const Bytes body = vqxtest::CompressibleBytes(70000);
    const BOOL written = writer_.RecordWrite(14, static_cast<DWORD>(body.size()), body.data());
    // A full disk may show in RecordWrite or not until the buffer is flushed; either is accepted,
    // as long as one of them fails.
    EXPECT_FALSE(written && writer_.Flush());
    EXPECT_TRUE(writer_.Failed());
    EXPECT_FALSE(writer_.StreamWriteByte(1));
    platform::ClearFaults();
    // The writer's flag outlives the fault: with the disk working again, the flush still refuses
    // and the file stays empty.
    EXPECT_FALSE(writer_.Flush());
    EXPECT_TRUE(Contents("C:\\job.spl").empty());
  }
}

TEST_F(RecordWriterTest, AStreamThatWouldPassFourGigabytesFailsInsteadOfWrapping) {
  // The record needs 2 + 32 = 34 bytes, and adding them to 0xFFFFFFF0 in 32 bits would wrap to
  // 0x12.
  writer_.SetStreamOffsetForTest(0xFFFFFFF0);
  const Bytes body(32, 0);
  EXPECT_FALSE(writer_.RecordWrite(14, 32, body.data()));
  EXPECT_TRUE(writer_.Failed());
}

}  // namespace
