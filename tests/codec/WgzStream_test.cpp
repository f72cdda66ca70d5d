// The wgz stream: round trips in every framing checked against zlib's own
// inflate, the gzip framing's members and headers, the failures that must
// never read as success (a region cut short, a damaged member, a file that
// cannot be read or written), and the deflate state kept from one output
// to the next, which must never show in an output.
#include "codec/WgzStream.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

using fixtures::Bytes;

namespace {

// zlib's own deflate of the data by a state of its own, in the type's
// framing: what every output of the wgz layer must equal byte for byte.
Bytes FreshDeflate(int type, const Bytes& data) {
  if (type == kWgzRawDeflate) return fixtures::RawDeflate(data);
  if (type == kWgzGzip) return fixtures::GzipMember(data);
  return fixtures::ZlibStream(data, 12);
}

// The data deflated into a buffer of the bound's size.
Bytes ToBuffer(int type, const Bytes& data) {
  Bytes out(wgzBufferBound(type, static_cast<DWORD>(data.size())));
  DWORD written = 0;
  EXPECT_EQ(wgzDeflateToBuffer(type, data.data(), static_cast<DWORD>(data.size()), out.data(),
                               static_cast<DWORD>(out.size()), &written),
            0);
  out.resize(written);
  return out;
}

class WgzStreamTest : public vqxtest::SpoolTest {
 protected:
  // Writes the data through a write stream in pieces of `piece` bytes; the
  // stream's counts go to *in and *out.
  Bytes WriteThrough(int type, const Bytes& data, DWORD* in, DWORD* out, size_t piece = 5000) {
    HANDLE file = CreateEmpty("C:\\packed.bin");
    WgzStream* stream = wgzOpenWrite(file, type);
    EXPECT_NE(stream, nullptr);
    for (size_t done = 0; done < data.size(); done += piece) {
      const unsigned n = static_cast<unsigned>(std::min(piece, data.size() - done));
      EXPECT_EQ(wgzWrite(stream, data.data() + done, n), static_cast<int>(n));
    }
    EXPECT_EQ(wgzClose(stream, in, out), 0);
    return Contents("C:\\packed.bin");
  }

  // Reads a whole region through a read stream in pieces; *last receives the
  // result that ended the reading (0 at the end, -1 after an error).
  Bytes ReadThrough(HANDLE file, DWORD offset, DWORD end, int type, int* last, unsigned piece = 7777) {
    WgzStream* stream = wgzOpenRead(file, offset, end, type);
    EXPECT_NE(stream, nullptr);
    Bytes out;
    std::vector<uint8_t> chunk(piece);
    int got;
    while ((got = wgzRead(stream, chunk.data(), piece)) > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    *last = got;
    (void)wgzClose(stream, nullptr, nullptr);  // what was read is what the tests look at
    return out;
  }
};

// --- Round trips --------------------------------------------------------------

class WgzRoundTrip : public WgzStreamTest, public ::testing::WithParamInterface<std::tuple<int, size_t>> {};

TEST_P(WgzRoundTrip, WritesWhatZlibReadsAndReadsItBack) {
  const int type = std::get<0>(GetParam());
  const size_t size = std::get<1>(GetParam());
  const Bytes data = size == 100000 ? vqxtest::RandomBytes(size, 7) : vqxtest::CompressibleBytes(size);
  DWORD in = 0;
  DWORD out = 0;
  const Bytes packed = WriteThrough(type, data, &in, &out);
  EXPECT_EQ(in, size);
  EXPECT_EQ(out, packed.size()) << "the output count is what the file holds";

  // The independent reading: zlib itself, in the framing's own mode.
  const int windowBits = type == kWgzRawDeflate ? -15 : type == kWgzGzip ? 31 : 15;
  bool ended = false;
  EXPECT_EQ(vqxtest::ZlibInflate(packed.data(), packed.size(), windowBits, &ended), data);
  EXPECT_TRUE(ended);
  if (type == kWgzGzip) {
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 10), Bytes({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 11}));
  }

  HANDLE file = OpenBytes(packed);
  int last = 1;
  EXPECT_EQ(ReadThrough(file, 0, static_cast<DWORD>(packed.size()), type, &last), data);
  EXPECT_EQ(last, 0);
}

INSTANTIATE_TEST_SUITE_P(TypesAndSizes, WgzRoundTrip,
                         ::testing::Combine(::testing::Values(kWgzRawDeflate, kWgzGzip, kWgzZlib),
                                            ::testing::Values(0, 1, 16383, 16384, 16385, 100000, 1 << 20)));

TEST_F(WgzStreamTest, ReadsARegionInsideALargerFile) {
  const Bytes data = vqxtest::CompressibleBytes(50000);
  Bytes file = vqxtest::RandomBytes(1000, 3);
  const Bytes packed = fixtures::RawDeflate(data);
  file.insert(file.end(), packed.begin(), packed.end());
  const Bytes tail = vqxtest::RandomBytes(500, 4);
  file.insert(file.end(), tail.begin(), tail.end());
  HANDLE handle = OpenBytes(file);
  int last = 1;
  EXPECT_EQ(ReadThrough(handle, 1000, static_cast<DWORD>(1000 + packed.size()), kWgzRawDeflate, &last, 100), data);
  EXPECT_EQ(last, 0);
}

// --- Gzip framing -------------------------------------------------------------

TEST_F(WgzStreamTest, GzipMembersReadAsTheirConcatenation) {
  const Bytes first = vqxtest::CompressibleBytes(30000);
  const Bytes second = vqxtest::RandomBytes(20000, 5);
  Bytes both = fixtures::GzipMember(first);
  const Bytes member = fixtures::GzipMember(second);
  both.insert(both.end(), member.begin(), member.end());
  HANDLE file = OpenBytes(both);
  int last = 1;
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(ReadThrough(file, 0, static_cast<DWORD>(both.size()), kWgzGzip, &last), expected);
  EXPECT_EQ(last, 0);
}

TEST_F(WgzStreamTest, GzipRegionWithoutTheMagicIsInflatedAsRawDeflate) {
  // A member without its header: the deflate data, then the CRC and length
  // that every member ends with.
  const Bytes data = vqxtest::CompressibleBytes(20000);
  const Bytes member = fixtures::GzipMember(data);
  const Bytes headless(member.begin() + 10, member.end());
  ASSERT_FALSE(headless[0] == 0x1F && headless[1] == 0x8B);
  HANDLE file = OpenBytes(headless);
  int last = 1;
  EXPECT_EQ(ReadThrough(file, 0, static_cast<DWORD>(headless.size()), kWgzGzip, &last), data);
  EXPECT_EQ(last, 0);
  // Without the trailer the member is cut short.
  const Bytes raw = fixtures::RawDeflate(data);
  HANDLE bare = OpenBytes(raw, "C:\\raw.bin");
  EXPECT_EQ(ReadThrough(bare, 0, static_cast<DWORD>(raw.size()), kWgzGzip, &last), data);
  EXPECT_EQ(last, -1);
}

TEST_F(WgzStreamTest, GzipHeaderFieldsAreSkipped) {
  const Bytes data = vqxtest::CompressibleBytes(1000);
  const Bytes member = fixtures::GzipMemberWithHeaderFields(data);
  HANDLE file = OpenBytes(member);
  int last = 1;
  EXPECT_EQ(ReadThrough(file, 0, static_cast<DWORD>(member.size()), kWgzGzip, &last), data);
  EXPECT_EQ(last, 0);
}

// Damaged gzip members: every case ends in -1, never in a quiet end.
TEST_F(WgzStreamTest, DamagedGzipMembersAreDataErrors) {
  const Bytes data = vqxtest::CompressibleBytes(5000);
  const Bytes good = fixtures::GzipMember(data);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes crc = good;
  crc[crc.size() - 6] ^= 0x01;
  cases.push_back({"flipped CRC byte", crc});
  Bytes reserved = good;
  reserved[3] = 0x20;
  cases.push_back({"reserved flag", reserved});
  Bytes method = good;
  method[2] = 7;
  cases.push_back({"method 7", method});
  cases.push_back({"header cut off", Bytes(good.begin(), good.begin() + 6)});
  cases.push_back({"trailer cut off", Bytes(good.begin(), good.end() - 3)});
  for (const Case& c : cases) {
    HANDLE file = OpenBytes(c.bytes);
    int last = 0;
    ReadThrough(file, 0, static_cast<DWORD>(c.bytes.size()), kWgzGzip, &last);
    EXPECT_EQ(last, -1) << c.name;
  }
}

// --- Truncation and errors ----------------------------------------------------

TEST_F(WgzStreamTest, RegionThatEndsInsideTheDataIsAnError) {
  for (const Bytes& data : {vqxtest::RandomBytes(100000, 9), vqxtest::CompressibleBytes(100000)}) {
    const Bytes packed = fixtures::RawDeflate(data);
    HANDLE file = OpenBytes(packed);
    for (DWORD cut : {DWORD(1), static_cast<DWORD>(packed.size() / 2)}) {
      int last = 0;
      const Bytes got = ReadThrough(file, 0, static_cast<DWORD>(packed.size()) - cut, kWgzRawDeflate, &last);
      EXPECT_EQ(last, -1) << "cut by " << cut;
      if (cut > 1) {
        EXPECT_LT(got.size(), data.size());
      }
      // Once failed, a stream keeps failing.
      WgzStream* stream = wgzOpenRead(file, 0, static_cast<DWORD>(packed.size()) - cut, kWgzRawDeflate);
      std::vector<uint8_t> all(data.size() + 1);
      (void)wgzRead(stream, all.data(), static_cast<unsigned>(all.size()));  // fails somewhere in the cut stream
      EXPECT_EQ(wgzRead(stream, all.data(), 10), -1);
      EXPECT_LT(wgzClose(stream, nullptr, nullptr), 0);
    }
  }
}

TEST_F(WgzStreamTest, ZlibStreamEndsAtItsChecksum) {
  const Bytes data = vqxtest::CompressibleBytes(3000);
  DWORD in = 0;
  DWORD out = 0;
  Bytes packed = WriteThrough(kWgzZlib, data, &in, &out);
  const Bytes tail = {1, 2, 3, 4, 5};
  packed.insert(packed.end(), tail.begin(), tail.end());
  HANDLE file = OpenBytes(packed);
  int last = 1;
  EXPECT_EQ(ReadThrough(file, 0, static_cast<DWORD>(packed.size()), kWgzZlib, &last), data);
  EXPECT_EQ(last, 0);
}

TEST_F(WgzStreamTest, FailedFileReadIsAnError) {
  const Bytes packed = fixtures::RawDeflate(vqxtest::RandomBytes(40000, 2));
  HANDLE file = OpenBytes(packed);
  platform::InjectFault({platform::FaultOp::Read, u"job.spl", 2, ERROR_READ_FAULT});
  int last = 0;
  ReadThrough(file, 0, static_cast<DWORD>(packed.size()), kWgzRawDeflate, &last);
  EXPECT_EQ(last, -1);
}

TEST_F(WgzStreamTest, FailedWriteStopsTakingAndFailsTheClose) {
  HANDLE file = CreateEmpty("C:\\packed.bin");
  WgzStream* stream = wgzOpenWrite(file, kWgzRawDeflate);
  platform::InjectFault({platform::FaultOp::Write, u"packed.bin", 2, ERROR_DISK_FULL});
  const Bytes data = vqxtest::RandomBytes(200000, 1);
  const int taken = wgzWrite(stream, data.data(), static_cast<unsigned>(data.size()));
  EXPECT_LT(taken, static_cast<int>(data.size()));
  EXPECT_EQ(wgzWrite(stream, data.data(), 10), 0);
  EXPECT_EQ(wgzClose(stream, nullptr, nullptr), Z_ERRNO);
}

TEST_F(WgzStreamTest, CloseFinishesDataThatFitsOneBuffer) {
  // The only write of a small stream happens when it is closed: a close
  // that skipped the finishing deflate would leave the file empty.
  const Bytes data = vqxtest::CompressibleBytes(100);
  DWORD in = 0;
  DWORD out = 0;
  const Bytes packed = WriteThrough(kWgzRawDeflate, data, &in, &out, 1);
  bool ended = false;
  EXPECT_EQ(vqxtest::ZlibInflate(packed.data(), packed.size(), -15, &ended), data);
  EXPECT_TRUE(ended);

  HANDLE file = CreateEmpty("C:\\small.bin");
  WgzStream* stream = wgzOpenWrite(file, kWgzRawDeflate);
  ASSERT_EQ(wgzWrite(stream, data.data(), static_cast<unsigned>(data.size())), 100);
  platform::InjectFault({platform::FaultOp::Write, u"small.bin", 1, ERROR_DISK_FULL});
  EXPECT_EQ(wgzClose(stream, nullptr, nullptr), Z_ERRNO);
}

TEST_F(WgzStreamTest, WrongStreamKinds) {
  HANDLE file = CreateEmpty("C:\\kinds.bin");
  char buffer[4] = {};
  EXPECT_EQ(wgzRead(nullptr, buffer, 4), -2);
  EXPECT_EQ(wgzWrite(nullptr, buffer, 4), -2);
  EXPECT_EQ(wgzClose(nullptr, nullptr, nullptr), -2);
  WgzStream* writer = wgzOpenWrite(file, kWgzRawDeflate);
  EXPECT_EQ(wgzRead(writer, buffer, 4), -2);
  (void)wgzClose(writer, nullptr, nullptr);  // a stream that wrote nothing
  WgzStream* reader = wgzOpenRead(file, 0, 10, kWgzRawDeflate);
  EXPECT_EQ(wgzWrite(reader, buffer, 4), -2);
  (void)wgzClose(reader, nullptr, nullptr);  // a stream that read nothing
  EXPECT_EQ(wgzOpenRead(INVALID_HANDLE_VALUE, 0, 10, kWgzRawDeflate), nullptr);
  EXPECT_EQ(wgzOpenWrite(nullptr, kWgzGzip), nullptr);
}

// --- The kept deflate state ---------------------------------------------------

// Whatever the thread deflated before (other types, other routes, other
// sizes), each output is what a fresh zlib state makes of its data.
TEST_F(WgzStreamTest, EveryOutputIsWhatAFreshStateMakes) {
  const Bytes big = vqxtest::CompressibleBytes(100000);
  const Bytes noise = vqxtest::RandomBytes(20000, 8);
  const Bytes small = vqxtest::CompressibleBytes(700);
  const Bytes none;
  struct Step {
    const char* name;
    int type;
    const Bytes* data;
    bool buffer;
  };
  const Step steps[] = {
      {"zlib stream", kWgzZlib, &big, false},
      {"zlib buffer after a zlib stream", kWgzZlib, &small, true},
      {"zlib stream after a zlib buffer", kWgzZlib, &noise, false},
      {"empty zlib stream", kWgzZlib, &none, false},
      {"zlib stream after an empty one", kWgzZlib, &small, false},
      {"raw buffer", kWgzRawDeflate, &big, true},
      {"raw stream after a raw buffer", kWgzRawDeflate, &small, false},
      {"gzip stream", kWgzGzip, &noise, false},
      {"gzip buffer after a gzip stream", kWgzGzip, &small, true},
      {"gzip stream after a gzip buffer", kWgzGzip, &big, false},
      {"zlib buffer at the end", kWgzZlib, &big, true},
  };
  for (const Step& step : steps) {
    DWORD in = 0;
    DWORD out = 0;
    const Bytes got = step.buffer ? ToBuffer(step.type, *step.data) : WriteThrough(step.type, *step.data, &in, &out);
    EXPECT_EQ(got, FreshDeflate(step.type, *step.data)) << step.name;
  }
}

// Streams that end badly, and streams open side by side, leave nothing in
// the state the next output starts from.
TEST_F(WgzStreamTest, FailedAndOverlappingStreamsLeaveNothingBehind) {
  const Bytes first = vqxtest::CompressibleBytes(30000);
  const Bytes second = vqxtest::RandomBytes(9000, 12);
  DWORD in = 0;
  DWORD out = 0;

  // A write that fails midway: the next stream of the type is clean.
  HANDLE full = CreateEmpty("C:\\full.bin");
  WgzStream* failing = wgzOpenWrite(full, kWgzZlib);
  platform::InjectFault({platform::FaultOp::Write, u"full.bin", 1, ERROR_DISK_FULL});
  const Bytes noise = vqxtest::RandomBytes(100000, 3);
  EXPECT_LT(wgzWrite(failing, noise.data(), static_cast<unsigned>(noise.size())), static_cast<int>(noise.size()));
  EXPECT_EQ(wgzClose(failing, nullptr, nullptr), Z_ERRNO);
  EXPECT_EQ(WriteThrough(kWgzZlib, first, &in, &out), FreshDeflate(kWgzZlib, first));

  // A buffer too small: nothing placed, and the next output is clean.
  Bytes tight(100);
  DWORD written = 99;
  EXPECT_EQ(wgzDeflateToBuffer(kWgzZlib, noise.data(), static_cast<DWORD>(noise.size()), tight.data(), 100, &written),
            Z_BUF_ERROR);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(ToBuffer(kWgzZlib, second), FreshDeflate(kWgzZlib, second));

  // Two streams of one type open at once, written in turns.
  HANDLE a = CreateEmpty("C:\\a.bin");
  HANDLE b = CreateEmpty("C:\\b.bin");
  WgzStream* outer = wgzOpenWrite(a, kWgzZlib);
  WgzStream* inner = wgzOpenWrite(b, kWgzZlib);
  ASSERT_NE(outer, inner);
  for (size_t done = 0; done < first.size(); done += 3000) {
    const unsigned n = static_cast<unsigned>(std::min<size_t>(3000, first.size() - done));
    EXPECT_EQ(wgzWrite(outer, first.data() + done, n), static_cast<int>(n));
    if (done < second.size()) {
      const unsigned m = static_cast<unsigned>(std::min<size_t>(3000, second.size() - done));
      EXPECT_EQ(wgzWrite(inner, second.data() + done, m), static_cast<int>(m));
    }
  }
  // Closed in the order they were opened, not nested.
  EXPECT_EQ(wgzClose(outer, nullptr, nullptr), 0);
  EXPECT_EQ(wgzClose(inner, nullptr, nullptr), 0);
  EXPECT_EQ(Contents("C:\\a.bin"), FreshDeflate(kWgzZlib, first));
  EXPECT_EQ(Contents("C:\\b.bin"), FreshDeflate(kWgzZlib, second));
  EXPECT_EQ(ToBuffer(kWgzZlib, second), FreshDeflate(kWgzZlib, second));
}

// Threads deflating at the same time never share a state.
TEST_F(WgzStreamTest, ThreadsDeflateSideBySide) {
  // Small inputs, so that the threads take and give back their states
  // often.
  constexpr int kThreads = 4;
  constexpr int kRounds = 400;
  std::vector<Bytes> inputs;
  std::vector<Bytes> expected;
  for (int t = 0; t < kThreads; ++t) {
    inputs.push_back(t % 2 ? vqxtest::RandomBytes(300, static_cast<uint32_t>(t))
                           : vqxtest::CompressibleBytes(900 + 99 * t));
    expected.push_back(FreshDeflate(kWgzZlib, inputs.back()));
  }
  std::vector<int> matches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread also moves between two inputs, so that a state shared
        // with another thread or left over from the last round would show.
        const int which = (t + round) % kThreads;
        Bytes out(wgzBufferBound(kWgzZlib, static_cast<DWORD>(inputs[which].size())));
        DWORD written = 0;
        if (wgzDeflateToBuffer(kWgzZlib, inputs[which].data(), static_cast<DWORD>(inputs[which].size()), out.data(),
                               static_cast<DWORD>(out.size()), &written) == 0) {
          out.resize(written);
          if (out == expected[which]) ++matches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(matches[t], kRounds) << "thread " << t;
}

// The bound holds data that does not compress at all; the buffer route
// refuses what it cannot do.
TEST_F(WgzStreamTest, BufferBoundAndRefusals) {
  for (int type : {kWgzRawDeflate, kWgzGzip, kWgzZlib}) {
    for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(300000)}) {
      const Bytes data = vqxtest::RandomBytes(size, static_cast<uint32_t>(size));
      const Bytes expected = FreshDeflate(type, data);
      const DWORD bound = wgzBufferBound(type, static_cast<DWORD>(size));
      EXPECT_GE(bound, expected.size()) << "type " << type << ", " << size << " bytes";
      EXPECT_EQ(ToBuffer(type, data), expected) << "type " << type << ", " << size << " bytes";
      // One byte short of the output is too small.
      Bytes shortBuffer(expected.size() - 1);
      DWORD written = 1;
      EXPECT_EQ(wgzDeflateToBuffer(type, data.data(), static_cast<DWORD>(size), shortBuffer.data(),
                                   static_cast<DWORD>(shortBuffer.size()), &written),
                Z_BUF_ERROR)
          << "type " << type << ", " << size << " bytes";
      EXPECT_EQ(written, 0u);
    }
  }
  char buffer[64];
  DWORD written = 0;
  EXPECT_EQ(wgzBufferBound(-15, 100), 0u) << "window bits as the type are not for buffers";
  EXPECT_EQ(wgzDeflateToBuffer(-15, "abc", 3, buffer, sizeof buffer, &written), Z_STREAM_ERROR);
  EXPECT_EQ(wgzDeflateToBuffer(kWgzZlib, nullptr, 3, buffer, sizeof buffer, &written), Z_STREAM_ERROR);
  EXPECT_EQ(wgzDeflateToBuffer(kWgzGzip, "abc", 3, buffer, 17, &written), Z_BUF_ERROR) << "no room for the framing";
}

}  // namespace
