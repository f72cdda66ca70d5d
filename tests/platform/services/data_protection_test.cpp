// The per-user data protection: only the same user of the same machine,
// with the same entropy, gets the data back, and a changed byte is caught;
// the user's key is readable by the host account only. The strong random
// source gives fresh bytes.
#include "platform/services/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

// The string wrappers below work on byte counts, so data with embedded zero bytes passes through
// unchanged. Each test starts as the user of the fixture's machine; BecomeUser swaps only that
// user.
class DataProtectionTest : public MachineTest {
 protected:
  // The blob borrows the string's memory, so the string must outlive it; that is why callers name
  // their strings instead of passing temporaries. The const_cast is needed because pbData is not
  // const.
  static DATA_BLOB Blob(const std::string& bytes) {
    return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  }
  // Copies the bytes before releasing the buffer the call allocated. The blob's pointer dangles
  // afterwards, so take each result once.
  static std::string Take(DATA_BLOB& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
  }
  static std::string Protect(const std::string& data, const DATA_BLOB* entropy = nullptr) {
    DATA_BLOB in = Blob(data), out = {};
    EXPECT_TRUE(CryptProtectData(&in, u"password", entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    return Take(out);
  }
  // The data, or "<error N>" with the last error.
  static std::string Unprotect(const std::string& blob, const DATA_BLOB* entropy = nullptr) {
    DATA_BLOB in = Blob(blob), out = {};
    // Starts as a non-null marker, so the later null check proves that the call wrote to it.
    // Protect passes a description, yet none is expected back.
    LPWSTR description = reinterpret_cast<LPWSTR>(1);
    if (!CryptUnprotectData(&in, &description, entropy, nullptr, nullptr, 0, &out))
      return "<error " + std::to_string(GetLastError()) + ">";
    EXPECT_EQ(description, nullptr);
    return Take(out);
  }
  // Keeps the rest of the winxp profile, so a failure to unseal after the switch comes from the
  // SID alone.
  void BecomeUser(const char* sid) {
    platform::MachineProfile profile = ProfileNamed("winxp");
    profile.userSid = sid;
    UseProfile(profile);
  }
};

TEST_F(DataProtectionTest, OnlyTheSameUserWithTheSameEntropyGetsTheDataBack) {
  const std::string invalid = "<error " + std::to_string(ERROR_INVALID_DATA) + ">";
  // The length 16 keeps the control byte \x01 as the last of the first part; with the zero byte
  // and " end" the secret is 21 bytes. A text-based copy would stop at the zero and lose the last
  // four.
  const std::string secret = std::string("owner p\xE4ssword \x01", 16) + '\0' + " end";
  const std::string sealed = Protect(secret);
  EXPECT_EQ(sealed.find("ssword"), std::string::npos) << "nothing of the data shows";
  EXPECT_NE(Protect(secret), sealed) << "each sealing has its own nonce";
  EXPECT_EQ(Unprotect(sealed), secret);
  EXPECT_EQ(Unprotect(Protect("")), "");

  const std::string salt = "salt";
  const DATA_BLOB entropy = Blob(salt);
  const std::string salted = Protect(secret, &entropy);
  EXPECT_EQ(Unprotect(salted, &entropy), secret);
  EXPECT_EQ(Unprotect(salted), invalid) << "without the entropy";

  // Flips one bit at the start, at two places further in and at the last byte, so that no sampled
  // part of the sealed data can change unnoticed.
  for (size_t at : {size_t{0}, size_t{6}, size_t{20}, sealed.size() - 1}) {
    std::string changed = sealed;
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_EQ(Unprotect(changed), invalid) << "byte " << at;
  }
  EXPECT_EQ(Unprotect(sealed.substr(0, 20)), invalid) << "cut short";

  BecomeUser("S-1-5-21-7-7-7-1001");
  EXPECT_EQ(Unprotect(sealed), invalid) << "another user of the machine";
  const std::string theirs = Protect("theirs");
  // Returns to the SID under which `sealed` was made; any other value here would make the last
  // check fail.
  BecomeUser("S-1-5-21-1004336348-1177238915-682003330-1003");
  EXPECT_EQ(Unprotect(theirs), invalid);
  EXPECT_EQ(Unprotect(sealed), secret) << "the first user's key is still there";
}

TEST_F(DataProtectionTest, TheUsersKeyIsTheHostAccountsAlone) {
  (void)Protect("x");
  const std::string folder = Root() + "/protect";
  // The key file is named after the SID. The Protect call above must come first, because sealing
  // is what puts the key in place.
  const std::string key = folder + "/" + platform::Machine().userSid + ".key";
  struct stat status = {};
  ASSERT_EQ(stat(key.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the nine permission bits: 0600 is read and write
  // for the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 32);
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  const std::string sealed = Protect("y");
  ASSERT_EQ(chmod(key.c_str(), 0644), 0);
  // Error 13 is ERROR_INVALID_DATA, the same answer a changed byte gives. The data was sealed
  // before the chmod, so only the file mode can cause the refusal.
  EXPECT_EQ(Unprotect(sealed), "<error 13>") << "a key others can read is not trusted";
}

TEST_F(DataProtectionTest, BadArgumentsAreRefused) {
  const std::string data = "x";
  DATA_BLOB in = Blob(data), out = {};
  // Only its address matters: any non-null prompt argument is to be refused.
  int prompt = 0;
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, &prompt, 0, &out));
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(StrongRandomTest, DrawsAreFresh) {
  unsigned char first[32] = {}, second[32] = {};
  ASSERT_TRUE(RtlGenRandom(first, sizeof first));
  ASSERT_TRUE(RtlGenRandom(second, sizeof second));
  // Two honest 32-byte draws match with a chance of 1 in 2^256, so equality means a repeated
  // source. The next check catches a call that succeeds without filling the buffer.
  EXPECT_NE(std::string(reinterpret_cast<char*>(first), 32), std::string(reinterpret_cast<char*>(second), 32));
  EXPECT_NE(std::string(reinterpret_cast<char*>(first), 32), std::string(32, '\0'));
  EXPECT_TRUE(RtlGenRandom(nullptr, 0));
}

}  // namespace
}  // namespace vqxtest
