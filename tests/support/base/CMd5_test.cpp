#include "support/base/CMd5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/support_fixture.h"

namespace {

std::string Hex(const BYTE* digest) {
  std::string text;
  char two[3];
  for (int i = 0; i < CMd5::kDigestSize; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    text += two;
  }
  return text;
}

std::string Md5Of(const std::string& bytes) {
  BYTE digest[CMd5::kDigestSize];
  CMd5(bytes.data(), static_cast<int>(bytes.size()), digest);
  return Hex(digest);
}

TEST(CMd5Test, Rfc1321TestSuite) {
  struct Row {
    const char* message;
    const char* digest;
  } rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Row& row : rows) EXPECT_EQ(Md5Of(row.message), row.digest) << '"' << row.message << '"';
}

TEST(CMd5Test, FinalIsIdempotentAndMatchesTheConstructorsOutput) {
  const char text[] = "message digest";
  BYTE given[CMd5::kDigestSize];
  CMd5 md5(text, 14, given);
  const std::string first = Hex(md5.Final());
  EXPECT_EQ(first, Hex(given));
  EXPECT_EQ(Hex(md5.Final()), first);

  // Nothing digested (no data, or a length that is not positive): the
  // digest of the empty message.
  for (int length : {0, -5}) {
    CMd5 empty(length ? text : nullptr, length, nullptr);
    EXPECT_EQ(Hex(empty.Final()), "d41d8cd98f00b204e9800998ecf8427e");
  }
}

// The same bytes fed in pieces, whatever the cuts, give the one-shot
// digest: cuts inside a block, at its edges and across several blocks.
TEST(CMd5Test, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  const std::string whole = Md5Of(bytes);
  const std::vector<std::vector<int>> cuts = {{0}, {1}, {55, 1}, {63, 1}, {64}, {64, 64}, {3, 61, 120, 1}, {299}};
  for (const std::vector<int>& pieces : cuts) {
    CMd5 md5;
    size_t at = 0;
    for (int piece : pieces) {
      md5.Update(bytes.data() + at, piece);
      at += static_cast<size_t>(piece);
    }
    BYTE digest[CMd5::kDigestSize];
    md5.Update(bytes.data() + at, static_cast<int>(bytes.size() - at), digest);
    EXPECT_EQ(Hex(digest), whole) << "first piece " << pieces[0];
    EXPECT_EQ(Hex(md5.Final()), whole);
  }
}

TEST(CMd5Test, StatesFreshUpdatingAndFinal) {
  const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
  // Fresh: the digest of nothing.
  CMd5 fresh;
  EXPECT_EQ(Hex(fresh.Final()), empty);

  // Final twice gives the same digest; an Update after Final starts anew
  // instead of adding to the finished digest.
  CMd5 md5;
  md5.Update("abc", 3);
  EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
  md5.Update("a", 1);
  EXPECT_EQ(Hex(md5.Final()), "0cc175b9c0f1b6a831c399e269772661");
  // An Update of no bytes after Final starts an empty digest too.
  md5.Update(nullptr, 0);
  EXPECT_EQ(Hex(md5.Final()), empty);

  // The one-shot form continues like any updating object.
  CMd5 started("message ", 8, nullptr);
  started.Update("digest", 6);
  BYTE copy[CMd5::kDigestSize] = {};
  started.CopyDigest(copy);
  EXPECT_EQ(Hex(copy), "f96b697d7cb7938d525a2f31aaf161d0");
  // Nothing to add: a null or a negative length adds nothing.
  started.Update("x", -1);
  started.Update(nullptr, 5);
  EXPECT_EQ(Hex(started.Final()), empty);
}

// Texts digest their characters without the terminator: bytes in the 8-bit
// build, UTF-16 little-endian units in the UTF-16 build.
TEST(CMd5Test, TextsDigestTheirCharacters) {
  const TCHAR* text = TEXT("message digest");
  std::string units;
  for (const TCHAR* c = text; *c; ++c)
    for (size_t b = 0; b < sizeof(TCHAR); ++b) units += static_cast<char>(static_cast<unsigned>(*c) >> (8 * b));
  const std::string expected = Md5Of(units);

  CMd5 md5;
  BYTE digest[CMd5::kDigestSize];
  md5.Update(text, digest);
  EXPECT_EQ(Hex(digest), expected);
  md5.Update(CString(text), digest);
  EXPECT_EQ(Hex(digest), expected);
  // Two texts in a row are their concatenation; a null text adds nothing.
  md5.Update(TEXT("message "));
  md5.Update(static_cast<LPCTSTR>(nullptr));
  md5.Update(CString(TEXT("digest")));
  EXPECT_EQ(Hex(md5.Final()), expected);
}

// Lengths around the 56- and 64-byte edges of padding and blocks, checked
// against coreutils' md5sum of the same bytes.
class CMd5OracleTest : public vqxtest::SupportTest {};

TEST_F(CMd5OracleTest, AgreesWithMd5sum) {
  const std::vector<size_t> lengths = {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 300007};
  std::string command = "md5sum";
  std::vector<std::string> expected;
  unsigned seed = 12345;
  for (size_t length : lengths) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    const std::string path = Root() + "/md5_" + std::to_string(length) + ".bin";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    command += " '" + path + "'";
    expected.push_back(Md5Of(bytes));
  }
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  for (size_t i = 0; i < lengths.size(); ++i) {
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr) << "md5sum gave too few lines";
    EXPECT_EQ(std::string(line, 32), expected[i]) << lengths[i] << " bytes";
  }
  EXPECT_EQ(pclose(pipe), 0);
}

}  // namespace
