// The whole-buffer inflater: what zlib writes in every framing reads back
// exactly, and a stream that is cut, damaged, framed wrongly or too large
// for the room is never taken for data.
#include "codec/CBufferInflater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/WgzStream.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

using fixtures::Bytes;

namespace {

// Feeds CBufferInflater whole, joined, cut, damaged and oversized streams in raw deflate, gzip and
// zlib framing and checks which result each one gives. The fixtures build the packed input, and
// Joined adds bytes after the end or a second gzip member. InflateInto then makes one call with
// exactly the room a test names and hands back the result with the data. The tests reuse one
// inflater over their cases, so state left behind by a success or a failure would show in a later
// case.
Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// `data` is empty unless `result` is Ok, so comparing it with expected bytes that are not empty
// also checks that the call succeeded.
struct Inflated {
  CBufferInflater::Result result;
  Bytes data;
};

// Makes one Inflate call with `room` bytes of output, and checks for every caller that a result
// other than Ok comes with a count of 0.
Inflated InflateInto(CBufferInflater& inflater, int type, const Bytes& packed, size_t room) {
  Bytes out(room);
  // Neither 0 nor a likely count: a failing call that leaves it untouched is caught by the check
  // below.
  DWORD produced = 99;
  const CBufferInflater::Result result = inflater.Inflate(type, packed.data(), static_cast<DWORD>(packed.size()),
                                                          out.data(), static_cast<DWORD>(room), &produced);
  if (result != CBufferInflater::Result::Ok) {
    EXPECT_EQ(produced, 0u);
  }
  out.resize(result == CBufferInflater::Result::Ok ? produced : 0);
  return {result, out};
}

TEST(CBufferInflater, ReadsWhatZlibWritesInEveryFraming) {
  CBufferInflater inflater;  // one state for every case: nothing carries over
  for (const Bytes& data : {vqxtest::CompressibleBytes(1), vqxtest::CompressibleBytes(3000),
                            vqxtest::RandomBytes(100000, 4), vqxtest::CompressibleBytes(300000)}) {
    // Used in two ways: as plain bytes after a raw or zlib stream, which are ignored, and as the
    // content of a second gzip member, whose data follows the first's. With the 3000-byte block
    // the two members give 3003 bytes.
    const Bytes tail = {9, 8, 7};
    const struct {
      const char* name;
      int type;
      Bytes packed;
      Bytes expected;
    } cases[] = {
        {"raw deflate", kWgzRawDeflate, fixtures::RawDeflate(data), data},
        {"raw deflate, bytes after the end", kWgzRawDeflate, Joined(fixtures::RawDeflate(data), tail), data},
        {"gzip member", kWgzGzip, fixtures::GzipMember(data), data},
        {"two gzip members", kWgzGzip, Joined(fixtures::GzipMember(data), fixtures::GzipMember(tail)),
         Joined(data, tail)},
        {"zlib, 4 KB window", kWgzZlib, fixtures::ZlibStream(data, 12), data},
        {"zlib, 32 KB window, bytes after the end", kWgzZlib, Joined(fixtures::ZlibStream(data, 15), tail), data},
    };
    for (const auto& c : cases) {
      // Ten bytes of spare room let output that runs on a little too long show as wrong data
      // instead of NoRoom.
      const Inflated got = InflateInto(inflater, c.type, c.packed, c.expected.size() + 10);
      EXPECT_EQ(got.result, CBufferInflater::Result::Ok) << c.name << ", " << data.size() << " bytes";
      EXPECT_EQ(got.data, c.expected) << c.name << ", " << data.size() << " bytes";
    }
  }
}

// Every cut of a stream, from nothing to one byte short, fails: never a
// success with what was inflated so far. libdeflate reads a few bytes past
// the end of the input as zero bits before it notices the end, and what it
// decodes from them may fill the room first: a cut stream gives NoRoom
// with little room to spare, Damaged with enough.
TEST(CBufferInflater, ACutStreamIsNeverData) {
  CBufferInflater inflater;
  for (const Bytes& data : {vqxtest::CompressibleBytes(2000), vqxtest::RandomBytes(700, 8)}) {
    for (int type : {kWgzRawDeflate, kWgzGzip, kWgzZlib}) {
      const Bytes whole = type == kWgzRawDeflate ? fixtures::RawDeflate(data)
                          : type == kWgzGzip     ? fixtures::GzipMember(data)
                                                 : fixtures::ZlibStream(data, 12);
      // Stops at one byte short, since the whole stream would succeed. The last cuts fall in the
      // trailer (8 bytes in gzip, 4 in zlib), where all the data is already decoded and only its
      // check is incomplete.
      for (size_t keep = 0; keep < whole.size(); ++keep) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        const CBufferInflater::Result tight = InflateInto(inflater, type, cut, data.size()).result;
        EXPECT_TRUE(tight == CBufferInflater::Result::Damaged || tight == CBufferInflater::Result::NoRoom)
            << "type " << type << ", " << keep << " of " << whole.size() << " bytes";
        EXPECT_EQ(InflateInto(inflater, type, cut, data.size() + 65536).result, CBufferInflater::Result::Damaged)
            << "type " << type << ", " << keep << " of " << whole.size() << " bytes";
      }
    }
  }
}

TEST(CBufferInflater, DamagedStreamsAndFramesAreRefused) {
  const Bytes data = vqxtest::CompressibleBytes(5000);
  const Bytes raw = fixtures::RawDeflate(data);
  const Bytes gzip = fixtures::GzipMember(data);
  const Bytes zlib = fixtures::ZlibStream(data, 12);
  // Both helpers take the bytes by value, so each case damages a copy of its own and the three
  // streams stay whole for the cases after it.
  auto with = [](Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto flipped = [](Bytes bytes, size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
  };
  // The offsets follow the formats. Bits 1 and 2 of the first deflate byte are the block type, and
  // 0x06 sets both, which is the reserved type. A gzip member ends with the CRC and then the
  // length, four bytes each, so size - 8 hits the CRC and size - 4 the length. The method is the
  // low half of the first zlib byte and the third byte of a gzip member.
  const struct {
    const char* name;
    int type;
    Bytes packed;
  } cases[] = {
      {"raw: reserved block type", kWgzRawDeflate, with(raw, 0, static_cast<uint8_t>(raw[0] | 0x06))},
      {"raw: nothing", kWgzRawDeflate, {}},
      {"zlib: flipped checksum", kWgzZlib, flipped(zlib, zlib.size() - 1)},
      {"zlib: method 7", kWgzZlib, with(zlib, 0, 0x47)},
      {"zlib: header check", kWgzZlib, flipped(zlib, 1)},
      {"gzip: flipped CRC", kWgzGzip, flipped(gzip, gzip.size() - 8)},
      {"gzip: flipped length", kWgzGzip, flipped(gzip, gzip.size() - 4)},
      {"gzip: method 7", kWgzGzip, with(gzip, 2, 7)},
      {"gzip: no magic", kWgzGzip, raw},
      {"gzip: bytes after the member", kWgzGzip, Joined(gzip, {0, 0, 0, 0})},
      {"gzip: half a second member", kWgzGzip, Joined(gzip, Bytes(gzip.begin(), gzip.begin() + 20))},
  };
  CBufferInflater inflater;
  for (const auto& c : cases) {
    EXPECT_EQ(InflateInto(inflater, c.type, c.packed, data.size() + 10).result, CBufferInflater::Result::Damaged)
        << c.name;
  }
  EXPECT_EQ(InflateInto(inflater, kWgzRawDeflate, raw, data.size()).data, data) << "the state survives a failure";
}

TEST(CBufferInflater, OutputThatDoesNotFitIsNoRoom) {
  const Bytes data = vqxtest::CompressibleBytes(20000);
  const Bytes small = {1, 2, 3};
  CBufferInflater inflater;
  // `size` is the whole output: one byte less must give NoRoom, exactly that much must do. For the
  // joined members it is 20000 + 3 = 20003, so with 20002 the first member fits and the second
  // lacks one byte.
  const struct {
    int type;
    Bytes packed;
    size_t size;
  } cases[] = {
      {kWgzRawDeflate, fixtures::RawDeflate(data), data.size()},
      {kWgzZlib, fixtures::ZlibStream(data, 15), data.size()},
      {kWgzGzip, fixtures::GzipMember(data), data.size()},
      // The second member is the one that does not fit.
      {kWgzGzip, Joined(fixtures::GzipMember(data), fixtures::GzipMember(small)), data.size() + small.size()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InflateInto(inflater, c.type, c.packed, c.size - 1).result, CBufferInflater::Result::NoRoom)
        << "type " << c.type << ", " << c.size;
    EXPECT_EQ(InflateInto(inflater, c.type, c.packed, c.size).data.size(), c.size) << "type " << c.type;
  }
  // A room of 0 is too little for data, not a success with nothing produced.
  EXPECT_EQ(InflateInto(inflater, kWgzRawDeflate, fixtures::RawDeflate(data), 0).result,
            CBufferInflater::Result::NoRoom);
}

TEST(CBufferInflater, GzipHeaderFieldsAreSkippedAndOtherTypesRefused) {
  const Bytes data = vqxtest::CompressibleBytes(1000);
  const Bytes member = fixtures::GzipMemberWithHeaderFields(data);
  CBufferInflater inflater;
  // The data comes back only if the inflater finds where the deflate stream starts behind the
  // optional header fields.
  EXPECT_EQ(InflateInto(inflater, kWgzGzip, member, 2000).data, data);

  // The stream passed below is good raw deflate, but -15 is zlib's window-bits value and not a
  // type, so the answer is Unsupported and not Damaged.
  EXPECT_FALSE(CBufferInflater::Handles(-15));
  EXPECT_EQ(InflateInto(inflater, -15, fixtures::RawDeflate(data), 2000).result, CBufferInflater::Result::Unsupported);
}

}  // namespace
