/*
 * Checks CMd5 digests against known test vectors, against repeated calls on one object, and
 * against the md5sum tool. Digests are compared as lowercase hex text, the form md5sum prints. The
 * comparison with md5sum hashes each input in memory and writes the same bytes to a file below the
 * fixture's root folder, so it needs a shell that can find md5sum.
 */
#include "support/CMd5.h"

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
    // The zero padding keeps two digits a byte: 0x0c must give "0c", or the text would be shorter
    // than 32 characters.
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
    // Length 0 goes with a null pointer and -5 with real text, so both ways of having no data are
    // covered; the null third argument asks for no copy of the digest.
    CMd5 empty(length ? text : nullptr, length, nullptr);
    EXPECT_EQ(Hex(empty.Final()), "d41d8cd98f00b204e9800998ecf8427e");
  }
}

// Lengths around the 56- and 64-byte edges of padding and blocks, checked
// against coreutils' md5sum of the same bytes.
class CMd5OracleTest : public vqxtest::SupportTest {};

TEST_F(CMd5OracleTest, AgreesWithMd5sum) {
  // Padding adds one byte and an 8-byte length: 55 + 9 = 64 still fits one block, while 56 needs a
  // second. 119 and 120 repeat that edge one block later.
  const std::vector<size_t> lengths = {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 300007};
  std::string command = "md5sum";
  std::vector<std::string> expected;
  unsigned seed = 12345;
  for (size_t length : lengths) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    const std::string path = Root() + "/md5_" + std::to_string(length) + ".bin";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // md5sum runs.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    command += " '" + path + "'";
    expected.push_back(Md5Of(bytes));
  }
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  for (size_t i = 0; i < lengths.size(); ++i) {
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr) << "md5sum gave too few lines";
    // md5sum prints one line per file in argument order, digest first, so line i belongs to
    // expected[i].
    EXPECT_EQ(std::string(line, 32), expected[i]) << lengths[i] << " bytes";
  }
  EXPECT_EQ(pclose(pipe), 0);
}

}  // namespace
