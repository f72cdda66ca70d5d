// The codec registry: the library's codecs by id, unknown ids, additions.
#include "codec/CodecRegistry.h"

#include <gtest/gtest.h>

#include "codec/DeflateCodec.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

namespace {

// Finds codecs by id, compresses and decompresses through the registry, and checks that an unknown
// id gives null or 0 without a message. The tests on the shared TheCodecRegistry use the SpoolTest
// fixture for its files and its count of reports. Codecs are added to a registry local to the
// test, so the shared one keeps its contents for the other tests.
class CodecRegistryTest : public vqxtest::SpoolTest {};

TEST_F(CodecRegistryTest, LibraryHoldsGzipAndRawDeflate) {
  // The cast gives null for a missing id and for a codec of another class alike; the asserts stop
  // the test before either is used.
  auto* gzip = dynamic_cast<DeflateCodec*>(TheCodecRegistry.FindCodec(1));
  auto* raw = dynamic_cast<DeflateCodec*>(TheCodecRegistry.FindCodec(2));
  ASSERT_NE(gzip, nullptr);
  ASSERT_NE(raw, nullptr);
  // Ids and stream types are separate numbers: id 2 has type 0.
  EXPECT_EQ(gzip->GetStreamType(), 1);
  EXPECT_EQ(raw->GetStreamType(), 0);
  EXPECT_EQ(TheCodecRegistry.FindCodec(0), nullptr);
  EXPECT_EQ(TheCodecRegistry.FindCodec(3), nullptr);
}

TEST_F(CodecRegistryTest, OperationsForwardByIdAndRefuseUnknownIdsQuietly) {
  const fixtures::Bytes data = vqxtest::CompressibleBytes(3000);
  HANDLE file = CreateEmpty("C:\\codec.bin");
  DWORD compressed = 0;
  ASSERT_EQ(TheCodecRegistry.CompressMemory(2, data.data(), 3000, file, &compressed), 1);
  fixtures::Bytes back(3000);
  DWORD produced = 0;
  EXPECT_EQ(TheCodecRegistry.DecompressToMemory(2, file, 0, compressed, back.data(), 3000, &produced), 1);
  EXPECT_EQ(back, data);

  // The order for a caller: ask for the bound, compress, then cut the buffer to the returned
  // count.
  fixtures::Bytes buffer(TheCodecRegistry.GetCompressBound(2, 3000));
  ASSERT_EQ(TheCodecRegistry.CompressToBuffer(2, data.data(), 3000, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              &compressed),
            1);
  buffer.resize(compressed);
  EXPECT_EQ(buffer, fixtures::RawDeflate(data));

  // No codec has id 3, so the same handle can stand for source and target below: nothing reads or
  // writes it.
  EXPECT_EQ(TheCodecRegistry.CompressMemory(3, data.data(), 3000, file, &compressed), 0);
  EXPECT_EQ(TheCodecRegistry.GetCompressBound(3, 3000), 0u);
  EXPECT_EQ(TheCodecRegistry.CompressToBuffer(3, data.data(), 3000, back.data(), 3000, &compressed), 0);
  EXPECT_EQ(TheCodecRegistry.CompressFile(3, file, file, &compressed, &compressed, nullptr), 0);
  EXPECT_EQ(TheCodecRegistry.DecompressToMemory(3, file, 0, 10, back.data(), 10, &produced), 0);
  EXPECT_EQ(TheCodecRegistry.DecompressToFile(3, file, 0, 10, file, &produced, 0, nullptr), 0);
  EXPECT_EQ(ReportCount(), 0u);
}

TEST(CodecRegistry, AddCodecGrowsByOneAndTheFirstOfAnIdWins) {
  CodecRegistry registry;
  // Same id, other stream type. The second is counted but FindCodec still gives the first, so
  // adding a codec cannot replace one.
  DeflateCodec first(7, 0);
  DeflateCodec second(7, 1);
  EXPECT_EQ(registry.AddCodec(&first), 1);
  EXPECT_EQ(registry.GetCount(), 1u);
  EXPECT_EQ(registry.AddCodec(&second), 1);
  EXPECT_EQ(registry.GetCount(), 2u);
  EXPECT_EQ(registry.FindCodec(7), &first);
}

TEST(CodecRegistry, BaseCodecImplementsNothing) {
  // A codec class that leaves an operation out inherits this answer: 0, the value of a failure.
  RecordCodec base;
  char buffer[4];
  DWORD size = 0;
  EXPECT_EQ(base.GetId(), 0u);
  EXPECT_EQ(base.CompressMemory(buffer, 4, nullptr, &size), 0);
  EXPECT_EQ(base.GetCompressBound(4), 0u);
  EXPECT_EQ(base.CompressToBuffer(buffer, 4, buffer, 4, &size), 0);
  EXPECT_EQ(base.CompressFile(nullptr, nullptr, &size, &size, nullptr), 0);
  EXPECT_EQ(base.DecompressToMemory(nullptr, 0, 4, buffer, 4, &size), 0);
  EXPECT_EQ(base.DecompressToFile(nullptr, 0, 4, nullptr, &size, 0, nullptr), 0);
}

}  // namespace
