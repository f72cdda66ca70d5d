// The whole-buffer deflater: its output is a standard stream of its framing
// that zlib's own inflate reads, the bound holds data that does not
// compress, and one deflater serves any number of blocks with nothing
// carried from one to the next.
#include "codec/CBufferDeflater.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/CBufferInflater.h"
#include "codec/WgzStream.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

using fixtures::Bytes;

namespace {

// Packs blocks with CBufferDeflater in the three framings and holds the streams against zlib's
// inflate, CBufferInflater and a newly made deflater. The tests get their packed bytes from
// Deflated, which sizes the buffer by Bound, so a bound that is too small shows there as a failed
// Deflate. The buffer is then cut to the written count, so comparisons see the stream and no
// padding. The deflater comes in by reference, which lets a test keep one object over many blocks.
Bytes Deflated(CBufferDeflater& deflater, int type, const Bytes& data) {
  Bytes out(deflater.Bound(type, static_cast<DWORD>(data.size())));
  DWORD written = 0;
  EXPECT_TRUE(deflater.Deflate(type, data.data(), static_cast<DWORD>(data.size()), out.data(),
                               static_cast<DWORD>(out.size()), &written));
  out.resize(written);
  return out;
}

// zlib's convention for window bits: -15 reads a bare deflate stream, 15 a zlib stream and 31 (15
// + 16) a gzip member. These numbers are for ZlibInflate; the deflater takes the type itself.
int WindowBitsOf(int type) { return type == kWgzRawDeflate ? -15 : type == kWgzGzip ? 31 : 15; }

TEST(CBufferDeflater, WritesWhatZlibReads) {
  CBufferDeflater deflater;
  CBufferInflater inflater;
  for (int type : {kWgzRawDeflate, kWgzGzip, kWgzZlib}) {
    for (const Bytes& data :
         {Bytes{}, vqxtest::CompressibleBytes(1), vqxtest::CompressibleBytes(63), vqxtest::CompressibleBytes(70000),
          vqxtest::RandomBytes(100000, 6), vqxtest::CompressibleBytes(1 << 20)}) {
      const Bytes packed = Deflated(deflater, type, data);
      bool ended = false;
      EXPECT_EQ(vqxtest::ZlibInflate(packed.data(), packed.size(), WindowBitsOf(type), &ended), data)
          << "type " << type << ", " << data.size() << " bytes";
      EXPECT_TRUE(ended) << "type " << type << ", " << data.size() << " bytes";
      // One byte more than the data, so a stream that inflates too long shows in `produced`, and
      // empty data still gets a buffer.
      Bytes back(data.size() + 1);
      DWORD produced = 0;
      EXPECT_EQ(inflater.Inflate(type, packed.data(), static_cast<DWORD>(packed.size()), back.data(),
                                 static_cast<DWORD>(back.size()), &produced),
                CBufferInflater::Result::Ok);
      EXPECT_EQ(produced, data.size());
      if (type == kWgzGzip) {
        EXPECT_TRUE(packed[0] == 0x1F && packed[1] == 0x8B);
      }
    }
  }
}

// One deflater, used for other framings, levels of compressibility and
// sizes in turn, makes of each block what a new deflater makes of it.
TEST(CBufferDeflater, NothingCarriesOverFromOneBlockToTheNext) {
  const Bytes big = vqxtest::CompressibleBytes(200000);
  const Bytes noise = vqxtest::RandomBytes(30000, 2);
  const Bytes small = vqxtest::CompressibleBytes(500);
  // The small zlib block follows the 200000-byte one directly and comes again after noise in the
  // same framing: history kept from a larger block would change its bytes.
  const struct {
    int type;
    const Bytes* data;
  } steps[] = {{kWgzZlib, &big}, {kWgzZlib, &small}, {kWgzRawDeflate, &noise},
               {kWgzGzip, &big}, {kWgzZlib, &noise}, {kWgzZlib, &small}};
  CBufferDeflater kept;
  for (const auto& step : steps) {
    CBufferDeflater fresh;
    EXPECT_EQ(Deflated(kept, step.type, *step.data), Deflated(fresh, step.type, *step.data))
        << "type " << step.type << ", " << step.data->size() << " bytes";
  }
}

TEST(CBufferDeflater, BoundHoldsWhatDoesNotCompressAndShortBuffersFail) {
  CBufferDeflater deflater;
  for (int type : {kWgzRawDeflate, kWgzGzip, kWgzZlib}) {
    for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(300000)}) {
      const Bytes data = vqxtest::RandomBytes(size, static_cast<uint32_t>(size) + 1);
      const Bytes packed = Deflated(deflater, type, data);
      EXPECT_GE(deflater.Bound(type, static_cast<DWORD>(size)), packed.size());
      // One byte less than the stream needs. Even empty data packs to at least one byte, so the
      // size does not wrap below zero.
      Bytes tight(packed.size() - 1);
      // Starts at 7, so the 0 expected below must have been written by the failing call.
      DWORD written = 7;
      EXPECT_FALSE(deflater.Deflate(type, data.data(), static_cast<DWORD>(size), tight.data(),
                                    static_cast<DWORD>(tight.size()), &written))
          << "type " << type << ", " << size << " bytes";
      EXPECT_EQ(written, 0u);
    }
  }
  char buffer[64];
  DWORD written = 7;
  EXPECT_EQ(deflater.Bound(-15, 100), 0u) << "window bits are no framing";
  EXPECT_FALSE(deflater.Deflate(-15, "abc", 3, buffer, sizeof buffer, &written));
  // A null source with a length of 3 is refused, not read.
  EXPECT_FALSE(deflater.Deflate(kWgzZlib, nullptr, 3, buffer, sizeof buffer, &written));
  EXPECT_EQ(written, 0u);
}

}  // namespace
