// The record codecs over memory and files: stored sizes that match the
// file, round trips, memory into memory with the bytes of the file route,
// and every failure reported once and returned as 0.
#include "codec/DeflateCodec.h"

#include <gtest/gtest.h>

#include "codec/CBufferDeflater.h"
#include "codec/GzipCodec.h"
#include "codec/RawDeflateCodec.h"
#include "codec/ZlibCodec.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/user/messagebox.h"
#include "support/ui/CProgressWnd.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

using fixtures::Bytes;

namespace {

// Runs the gzip, raw deflate and zlib codecs over files and buffers and checks the bytes, the
// sizes given back and the messages raised. The fixture's helpers make and read the files, and
// Reported and ReportCount look at the message boxes logged so far. A test that needs a system
// call to fail injects a fault for a file name and a call number before it calls the codec. The
// log carries on through a test, so it has to be cleared between cases before a count can be held
// against 1.
class DeflateCodecTest : public vqxtest::SpoolTest {
 protected:
  // gtest makes a new fixture for each test, so both codecs start fresh there and are then reused
  // for all calls of that test.
  GzipCodec gzip_;
  RawDeflateCodec raw_;
};

TEST_F(DeflateCodecTest, CompressedSizeIsWhatTheFileHolds) {
  // A stored length taken from the gzip codec must cover the member's
  // framing, or a reader of that length gets a cut member.
  const Bytes data = vqxtest::CompressibleBytes(70000);
  // The elements of a braced list must have one type, so pointers to different codec classes are
  // cast to their base.
  for (DeflateCodec* codec : {static_cast<DeflateCodec*>(&gzip_), static_cast<DeflateCodec*>(&raw_)}) {
    HANDLE file = CreateEmpty("C:\\member.bin");
    DWORD compressed = 0;
    ASSERT_EQ(codec->CompressMemory(data.data(), static_cast<DWORD>(data.size()), file, &compressed), 1);
    const Bytes packed = Contents("C:\\member.bin");
    EXPECT_EQ(compressed, packed.size()) << "codec " << codec->GetId();
    bool ended = false;
    // Id 1 is the gzip codec, read with window bits 31; the other one here is raw deflate, read
    // with -15. Letting zlib judge the stream keeps a codec from merely agreeing with itself.
    EXPECT_EQ(vqxtest::ZlibInflate(packed.data(), packed.size(), codec->GetId() == 1 ? 31 : -15, &ended), data);
    EXPECT_TRUE(ended);
    Bytes back(data.size());
    DWORD produced = 0;
    EXPECT_EQ(codec->DecompressToMemory(file, 0, compressed, back.data(), static_cast<DWORD>(back.size()), &produced),
              1);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(back, data);
  }
  EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(DeflateCodecTest, BufferHoldsWhatTheFileRouteWrites) {
  ZlibCodec zlib;
  const Bytes data = vqxtest::CompressibleBytes(70000);
  const DWORD size = static_cast<DWORD>(data.size());
  for (DeflateCodec* codec :
       {static_cast<DeflateCodec*>(&gzip_), static_cast<DeflateCodec*>(&raw_), static_cast<DeflateCodec*>(&zlib)}) {
    HANDLE file = CreateEmpty("C:\\member.bin");
    DWORD stored = 0;
    ASSERT_EQ(codec->CompressMemory(data.data(), size, file, &stored), 1);
    // The bound is the most the data can take. `placed` tells what was used, and the buffer is cut
    // to it before it is compared with the file.
    Bytes buffer(codec->GetCompressBound(size));
    DWORD placed = 0;
    ASSERT_EQ(codec->CompressToBuffer(data.data(), size, buffer.data(), static_cast<DWORD>(buffer.size()), &placed), 1);
    buffer.resize(placed);
    EXPECT_EQ(buffer, Contents("C:\\member.bin")) << "codec " << codec->GetId();
  }
  EXPECT_EQ(ReportCount(), 0u);

  char tiny[8];
  DWORD placed = 99;
  // Empty data is stored as nothing at all, not as an empty deflate stream, so a room of 0 is
  // enough and the call succeeds.
  EXPECT_EQ(raw_.CompressToBuffer("", 0, tiny, 0, &placed), 1);
  EXPECT_EQ(placed, 0u);
  placed = 99;
  // 70000 bytes do not fit into 8: the call gives 0, sets the count back from 99 and reports once.
  EXPECT_EQ(raw_.CompressToBuffer(data.data(), size, tiny, sizeof tiny, &placed), 0);
  EXPECT_EQ(placed, 0u);
  EXPECT_TRUE(Reported("wgzDeflateToBuffer failed"));
  EXPECT_EQ(ReportCount(), 1u);
}

TEST_F(DeflateCodecTest, EmptyDataAndEmptyRegions) {
  HANDLE file = CreateEmpty("C:\\empty.bin");
  // Starts at 99, so the 0 checked after the call was written by the codec.
  DWORD size = 99;
  EXPECT_EQ(raw_.CompressMemory("", 0, file, &size), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(Contents("C:\\empty.bin").empty());
  DWORD sourceSize = 99;
  // An empty source gets no gzip header or trailer either: the compressed size is 0, where an
  // empty member would have at least 18 bytes of framing.
  EXPECT_EQ(gzip_.CompressFile(file, CreateEmpty("C:\\target.bin"), &sourceSize, &size, nullptr), 1);
  EXPECT_EQ(sourceSize, 0u);
  EXPECT_EQ(size, 0u);
  char buffer[4];
  // The counterpart of storing nothing: a region of 0 bytes reads back as empty data, though it
  // would be a cut stream to an inflater.
  EXPECT_EQ(raw_.DecompressToMemory(file, 0, 0, buffer, sizeof buffer, &size), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(raw_.DecompressToFile(file, 0, 0, file, &size, 0, nullptr), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(DeflateCodecTest, SmallBufferIsFilledAndSucceeds) {
  const Bytes data = vqxtest::CompressibleBytes(10000);
  const Bytes packed = fixtures::RawDeflate(data);
  HANDLE file = OpenBytes(packed);
  Bytes back(100);
  DWORD produced = 0;
  // A full buffer counts as success here, where CBufferInflater gives NoRoom. The return value
  // does not tell the caller that 9900 of the 10000 bytes were left out.
  EXPECT_EQ(raw_.DecompressToMemory(file, 0, static_cast<DWORD>(packed.size()), back.data(), 100, &produced), 1);
  EXPECT_EQ(produced, 100u);
  EXPECT_EQ(back, Bytes(data.begin(), data.begin() + 100));
}

TEST_F(DeflateCodecTest, TruncatedRegionFailsInMemoryAndToFile) {
  const Bytes data = vqxtest::RandomBytes(100000, 11);
  const Bytes packed = fixtures::RawDeflate(data);
  HANDLE file = OpenBytes(packed);
  // One byte short loses only the end of the stream, half loses much of the data. Both must fail
  // in the same way.
  for (DWORD cut : {DWORD(1), static_cast<DWORD>(packed.size() / 2)}) {
    platform::ClearMessageBoxLog();
    // The ten spare bytes matter: a buffer that is full before the cut is noticed would count as
    // success.
    Bytes back(data.size() + 10);
    DWORD produced = 0;
    EXPECT_EQ(raw_.DecompressToMemory(file, 0, static_cast<DWORD>(packed.size()) - cut, back.data(),
                                      static_cast<DWORD>(back.size()), &produced),
              0);
    EXPECT_TRUE(Reported("wgzRead failed"));
    // Cleared again so that the count of 1 below belongs to the file route alone.
    platform::ClearMessageBoxLog();
    HANDLE target = CreateEmpty("C:\\out.bin");
    EXPECT_EQ(raw_.DecompressToFile(file, 0, static_cast<DWORD>(packed.size()) - cut, target, &produced, 0, nullptr),
              0);
    EXPECT_TRUE(Reported("wgzRead failed"));
    EXPECT_EQ(ReportCount(), 1u);
  }
}

TEST_F(DeflateCodecTest, DamagedGzipFailsWithItsMessage) {
  Bytes member = fixtures::GzipMember(vqxtest::CompressibleBytes(4000));
  member[member.size() - 8] ^= 0xFF;  // the CRC
  HANDLE file = OpenBytes(member);
  Bytes back(5000);
  DWORD produced = 0;
  // The CRC is compared with the data, so the call fails although the deflate stream itself is
  // whole and the buffer has room for all 4000 bytes.
  EXPECT_EQ(gzip_.DecompressToMemory(file, 0, static_cast<DWORD>(member.size()), back.data(), 5000, &produced), 0);
  EXPECT_TRUE(Reported("wgzRead failed"));
}

// What the stream read before still reads when the one-call route refuses
// it: a gzip member whose length field is wrong (the stream never compared
// it), and a zlib stream with a 32 KB window read to a file without an
// expected size (the stream route).
TEST_F(DeflateCodecTest, WhatTheStreamReadStillReads) {
  const Bytes data = vqxtest::CompressibleBytes(40000);
  Bytes member = fixtures::GzipMember(data);
  // The lowest byte of the length field. 40000 is 0x9C40, so the flipped bit makes the member
  // claim 0x9C41, which is 40001.
  member[member.size() - 4] ^= 0x01;
  HANDLE file = OpenBytes(member);
  const DWORD size = static_cast<DWORD>(member.size());
  // One byte more than the data, so the buffer is not full when the stream ends and surplus output
  // would show in `produced`.
  Bytes back(data.size() + 1);
  DWORD produced = 0;
  EXPECT_EQ(gzip_.DecompressToMemory(file, 0, size, back.data(), static_cast<DWORD>(back.size()), &produced), 1);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + produced), data);
  // The expected size is the true 40000 while the member claims 40001. The call succeeds, so the
  // expected size is held against the bytes produced and not against the field.
  EXPECT_EQ(gzip_.DecompressToFile(file, 0, size, CreateEmpty("C:\\member.out"), &produced,
                                   static_cast<DWORD>(data.size()), nullptr),
            1);
  EXPECT_EQ(Contents("C:\\member.out"), data);

  CBufferDeflater deflater;
  Bytes packed(deflater.Bound(kWgzZlib, static_cast<DWORD>(data.size())));
  DWORD written = 0;
  ASSERT_TRUE(deflater.Deflate(kWgzZlib, data.data(), static_cast<DWORD>(data.size()), packed.data(),
                               static_cast<DWORD>(packed.size()), &written));
  packed.resize(written);
  // The high half of the first zlib byte is the window's exponent less 8: 7 stands for 2^15 = 32
  // KB. Without this the case below would not test the large window.
  ASSERT_EQ(packed[0] >> 4, 7) << "a 32 KB window";
  HANDLE zlibFile = OpenBytes(packed, "C:\\zlib.bin");
  ZlibCodec zlib;
  EXPECT_EQ(zlib.DecompressToMemory(zlibFile, 0, written, back.data(), static_cast<DWORD>(back.size()), &produced), 1);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + produced), data);
  // An expected size of 0 means that none is known, not that the output must be empty: 40000 bytes
  // come out and the call succeeds.
  EXPECT_EQ(zlib.DecompressToFile(zlibFile, 0, written, CreateEmpty("C:\\zlib.out"), &produced, 0, nullptr), 1);
  EXPECT_EQ(Contents("C:\\zlib.out"), data);
  EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(DeflateCodecTest, AFailedReadOfAWholeRegionIsReported) {
  const Bytes packed = fixtures::RawDeflate(vqxtest::RandomBytes(5000, 3));
  HANDLE file = OpenBytes(packed);
  // Faults are matched by file name, and job.spl is the file OpenBytes makes when it is given no
  // path. The 1 makes the first read fail.
  platform::InjectFault({platform::FaultOp::Read, u"job.spl", 1, ERROR_READ_FAULT});
  Bytes back(6000);
  DWORD produced = 0;
  EXPECT_EQ(raw_.DecompressToMemory(file, 0, static_cast<DWORD>(packed.size()), back.data(), 6000, &produced), 0);
  EXPECT_TRUE(Reported("ReadFile"));
  EXPECT_EQ(ReportCount(), 1u);
}

TEST_F(DeflateCodecTest, FilesRoundTripWithTheExpectedSize) {
  const Bytes data = vqxtest::RandomBytes(100000, 21);
  HANDLE source = OpenBytes(data, "C:\\source.bin");
  HANDLE packed = CreateEmpty("C:\\packed.bin");
  DWORD sourceSize = 0;
  DWORD compressed = 0;
  // `sourceSize` is what a caller has to keep with the packed bytes: passed back as the expected
  // size, it lets DecompressToFile notice output of another length.
  ASSERT_EQ(gzip_.CompressFile(source, packed, &sourceSize, &compressed, nullptr), 1);
  EXPECT_EQ(sourceSize, data.size());
  EXPECT_EQ(compressed, Contents("C:\\packed.bin").size());

  HANDLE target = CreateEmpty("C:\\back.bin");
  DWORD produced = 0;
  EXPECT_EQ(gzip_.DecompressToFile(packed, 0, compressed, target, &produced, sourceSize, nullptr), 1);
  EXPECT_EQ(produced, data.size());
  EXPECT_EQ(Contents("C:\\back.bin"), data);

  // A member that inflates to another size than the recorded one fails,
  // also one of no bytes at all.
  HANDLE other = CreateEmpty("C:\\other.bin");
  EXPECT_EQ(gzip_.DecompressToFile(packed, 0, compressed, other, &produced, sourceSize + 1, nullptr), 0);
  EXPECT_TRUE(Reported("size differs"));
  EXPECT_EQ(gzip_.DecompressToFile(packed, 0, 0, other, &produced, 1, nullptr), 0);
  EXPECT_EQ(gzip_.DecompressToFile(packed, 0, 0, other, &produced, 0, nullptr), 1) << "nothing, as asked";
}

// Failed writes never give a compressed result of 1: neither one that fails
// in the middle of the data nor one that fails while finishing it.
TEST_F(DeflateCodecTest, WriteFailuresAreFailures) {
  // `nth` is the write to the file that fails, counted from 1, and `message` names the step in
  // which the codec must notice it.
  struct Case {
    const char* name;
    size_t size;
    unsigned nth;
    int type;
    const char* message;
  };
  // 100 raw bytes reach the file in one write, made at close. A gzip member of that size takes
  // three: the header at open, then the data, then the trailer at close. 200000 random bytes
  // hardly shrink and need several writes, so the third one fails while data is still being passed
  // in.
  const Case cases[] = {
      {"only write, at close", 100, 1, kWgzRawDeflate, "wgzClose failed"},
      {"in the middle", 200000, 3, kWgzRawDeflate, "wgzWrite failed"},
      {"gzip header", 100, 1, kWgzGzip, "wgzOpenWrite failed"},
      {"gzip trailer", 100, 3, kWgzGzip, "wgzClose failed"},
  };
  for (const Case& c : cases) {
    // A fault or message left from the case before would spoil this one's result and its count of
    // 1.
    platform::ClearFaults();
    platform::ClearMessageBoxLog();
    // Built from a type directly, so one loop covers both framings; the id 9 plays no part in the
    // calls below.
    DeflateCodec codec(9, c.type);
    HANDLE file = CreateEmpty("C:\\full.bin");
    platform::InjectFault({platform::FaultOp::Write, u"full.bin", c.nth, ERROR_DISK_FULL});
    const Bytes data = vqxtest::RandomBytes(c.size, 5);
    DWORD compressed = 0;
    EXPECT_EQ(codec.CompressMemory(data.data(), static_cast<DWORD>(data.size()), file, &compressed), 0) << c.name;
    EXPECT_TRUE(Reported(c.message)) << c.name;
    EXPECT_EQ(ReportCount(), 1u) << c.name;
  }
}

TEST_F(DeflateCodecTest, SystemCallFailuresAreReported) {
  const Bytes data = vqxtest::RandomBytes(50000, 8);
  HANDLE source = OpenBytes(data, "C:\\source.bin");
  // A failed read must not pass for the end of the source, which would leave a shorter stream that
  // looks complete.
  platform::InjectFault({platform::FaultOp::Read, u"source.bin", 1, ERROR_READ_FAULT});
  DWORD sourceSize = 0;
  DWORD compressed = 0;
  EXPECT_EQ(raw_.CompressFile(source, CreateEmpty("C:\\packed.bin"), &sourceSize, &compressed, nullptr), 0);
  EXPECT_TRUE(Reported("ReadFile"));

  platform::ClearFaults();
  platform::ClearMessageBoxLog();
  const Bytes packed = fixtures::RawDeflate(data);
  HANDLE input = OpenBytes(packed, "C:\\input.bin");
  HANDLE target = CreateEmpty("C:\\target.bin");
  // The fault is on the target this time. Inflated bytes go out as plain file writes, so the
  // message names WriteFile and not a wgz function as when compressing.
  platform::InjectFault({platform::FaultOp::Write, u"target.bin", 1, ERROR_DISK_FULL});
  DWORD produced = 0;
  EXPECT_EQ(raw_.DecompressToFile(input, 0, static_cast<DWORD>(packed.size()), target, &produced, 0, nullptr), 0);
  EXPECT_TRUE(Reported("WriteFile"));
  EXPECT_EQ(ReportCount(), 1u);
}

}  // namespace

namespace {

// A made-up value that serves as the module handle of the progress windows; no module is loaded
// for it.
HINSTANCE ProgressModule() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7100)); }

TEST_F(DeflateCodecTest, AProgressWindowCountsThePiecesAndCancels) {
  const Bytes data = vqxtest::CompressibleBytes(100000);
  HANDLE source = CreateEmpty("C:\\source.bin");
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(source, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
  HANDLE packed = CreateEmpty("C:\\packed.bin");
  DWORD sourceSize = 0, compressed = 0;
  {
    CProgressWnd progress(ProgressModule(), nullptr, "CodecProgress", "Packing", 0, 0, TRUE);
    // WriteFile left the file pointer at the end of the source, yet all of it is packed:
    // CompressFile does not start from where the pointer stands.
    ASSERT_EQ(gzip_.CompressFile(source, packed, &sourceSize, &compressed, &progress), 1);
    int low = 0, high = 0;
    ASSERT_TRUE(progress.GetRange(&low, &high));
    // 100000 is more than 3 * 32767 = 98301, so the range is rounded up to four steps and ends at
    // 131068, past the size of the data.
    EXPECT_EQ(high, 4 * 32767) << "the size in whole pieces";
    EXPECT_EQ(progress.GetPos(), 4 * 32767) << "stepped before each of the four pieces: full";
  }
  HANDLE unpacked = CreateEmpty("C:\\unpacked.bin");
  {
    CProgressWnd progress(ProgressModule(), nullptr, "CodecProgress", "Unpacking", 0, 0, TRUE);
    DWORD produced = 0;
    ASSERT_EQ(gzip_.DecompressToFile(packed, 0, compressed, unpacked, &produced, sourceSize, &progress), 1);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(Contents("C:\\unpacked.bin"), data);
    EXPECT_EQ(progress.GetPos(), 4 * 32767);
  }
  EXPECT_EQ(ReportCount(), 0u);

  // Cancelled: both stop, and a cancel is not reported as an error.
  CProgressWnd cancelled(ProgressModule(), nullptr, "CodecProgress", "Cancelled", 0, 0, TRUE);
  // Set before either call, so both find the window cancelled from the start.
  cancelled.Cancel();
  HANDLE again = CreateEmpty("C:\\again.bin");
  DWORD cut = 0;
  // A cancel gives the same 0 as a failure. The return value does not tell them apart; the
  // difference is that no message is raised.
  EXPECT_EQ(gzip_.CompressFile(source, again, &sourceSize, &cut, &cancelled), 0);
  DWORD produced = 0;
  EXPECT_EQ(
      gzip_.DecompressToFile(packed, 0, compressed, CreateEmpty("C:\\none.bin"), &produced, sourceSize, &cancelled), 0);
  EXPECT_EQ(ReportCount(), 0u);
}

// A stream that inflates far past the size it was given (a bomb: 32 MB of
// zeros in a few kilobytes) is given up one byte past that size, on the
// piece-by-piece route a progress window takes: what it writes never grows
// past the size.
TEST_F(DeflateCodecTest, AStreamThatInflatesPastItsSizeStopsThere) {
  const Bytes zeros(32u << 20, 0);
  for (DeflateCodec* codec : {static_cast<DeflateCodec*>(&gzip_), static_cast<DeflateCodec*>(&raw_)}) {
    SCOPED_TRACE(codec->GetStreamType());
    HANDLE packed = CreateEmpty("C:\\bomb.bin");
    DWORD compressed = 0;
    ASSERT_EQ(codec->CompressMemory(zeros.data(), static_cast<DWORD>(zeros.size()), packed, &compressed), 1);
    // Makes sure that the case is what it claims to be: 33554432 bytes packed into fewer than
    // 100000, more than 335 to 1.
    ASSERT_LT(compressed, 100000u);
    HANDLE target = CreateEmpty("C:\\unpacked.bin");
    CProgressWnd progress(ProgressModule(), nullptr, "CodecProgress", "Unpacking", 0, 0, TRUE);
    DWORD produced = 0;
    // The expected size of 1000 is the limit here. The call must give 0 although the stream itself
    // is whole.
    EXPECT_EQ(codec->DecompressToFile(packed, 0, compressed, target, &produced, 1000, &progress), 0);
    EXPECT_TRUE(Reported("size differs"));
    // The count includes the byte that proves the stream too long. That byte is not written, so
    // the file stays within 1000 bytes.
    EXPECT_EQ(produced, 1001u) << "one byte past the size, no more";
    EXPECT_LE(Contents("C:\\unpacked.bin").size(), 1000u);
  }
}

}  // namespace
