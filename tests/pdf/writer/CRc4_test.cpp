/*
 * Checks the RC4 cipher against known ciphertexts, then against itself: text encrypted in two
 * pieces must decrypt in one.
 */
#include "pdf/writer/CRc4.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pdf/pdf_fixture.h"

namespace {

TEST(CRc4Test, PublishedVectors) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {{"Key", "Plaintext", "BBF316E8D940AF0AD3"},
               {"Wiki", "pedia", "1021BF0420"},
               {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"}};
  for (const auto& c : cases) {
    CRc4 cipher{CStringA(c.key)};
    EXPECT_EQ(vqxtest::HexBytes(cipher.EncryptText(c.plain), true), c.cipher) << c.key;
  }
}

TEST(CRc4Test, DecryptsWhatItEncryptsAcrossCalls) {
  // The explicit length keeps the key's zero second byte, where a plain C string would end.
  const CStringA key("\x01\x00\xFF\x10\x20", 5);
  CStringA plain;
  for (int n = 0; n < 300; ++n) plain += static_cast<char>(n * 7);
  CRc4 encrypt(key);
  CStringA first, second;
  // The keystream continues from one call to the next.
  encrypt.Process(plain.Left(100), first);
  encrypt.Process(plain.Mid(100), second);
  CStringA back;
  // A fresh object restarts the keystream; `encrypt` itself would carry on from byte 300.
  CRc4(key).Process(first + second, back);
  EXPECT_TRUE(back == plain);
}

}  // namespace
