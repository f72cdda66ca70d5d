// CPdfFile, standard security handler: padded passwords, the owner and
// user values, the file key, the object keys and the encryption dictionary.
#include <cstring>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CRc4.h"
#include "pdf/writer/PdfStrings.h"
#include "support/base/CMd5.h"

namespace {

// Derives the keys and check values of PDF's standard password encryption and writes the
// dictionary from which a reader repeats the derivation. The padded passwords give the owner
// value, which goes into the file key together with the permissions and the document id; the user
// value and each object's key then come from fileKey_. That member must therefore be set before
// ComputeUserValue or GetObjectKey is used, and the inputs must not change afterwards.
constexpr int kPaddedSize = 32;
constexpr int kDigestSize = CMd5::kDigestSize;
// Revision 3 hashes and encrypts these many more times.
constexpr int kExtraHashes = 50;
constexpr int kExtraPasses = 19;

const BYTE kPadding[kPaddedSize] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                    0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                    0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The length is passed explicitly because these bytes may contain zeros.
CStringA Bytes(const void* data, int count) { return CStringA(static_cast<const char*>(data), count); }

CStringA Md5(const CStringA& input) {
  BYTE digest[kDigestSize];
  CMd5(input.GetString(), input.GetLength(), digest);
  return Bytes(digest, kDigestSize);
}

// Encrypts `data` under the key, then again under the key with every byte
// XORed with 1, 2, ... kExtraPasses.
CStringA EncryptWithPasses(const CStringA& key, const CStringA& data) {
  CStringA result;
  CRc4(key).Process(data, result);
  CStringA passKey = key;
  for (int pass = 1; pass <= kExtraPasses; ++pass) {
    // Each pass starts from the original key, not from the previous pass's key.
    for (int n = 0; n < key.GetLength(); ++n) passKey.SetAt(n, static_cast<char>(key[n] ^ pass));
    CStringA next;
    CRc4(passKey).Process(result, next);
    result = next;
  }
  return result;
}

}  // namespace

// The result is exactly 32 bytes: a password of 5 gets 27 bytes of padding, a longer one than 32
// is cut, and an empty one becomes the padding alone.
CStringA CPdfFile::PadPassword(const CStringA& password) {
  const int taken = password.GetLength() < kPaddedSize ? password.GetLength() : kPaddedSize;
  return password.Left(taken) + Bytes(kPadding, kPaddedSize - taken);
}

CStringA CPdfFile::ComputeOwnerValue() const {
  CStringA digest = Md5(PadPassword(ownerPassword_.IsEmpty() ? userPassword_ : ownerPassword_));
  // The whole digest is hashed again here, whereas ComputeFileKey hashes only the key's length of
  // it.
  if (securityRevision_ >= 3)
    for (int n = 0; n < kExtraHashes; ++n) digest = Md5(digest);
  const CStringA key = digest.Left(keyLength_ / 8);
  const CStringA padded = PadPassword(userPassword_);
  if (securityRevision_ >= 3) return EncryptWithPasses(key, padded);
  CStringA owner;
  CRc4(key).Process(padded, owner);
  return owner;
}

CStringA CPdfFile::ComputeFileKey() const {
  CStringA input = PadPassword(userPassword_) + ComputeOwnerValue();
  const DWORD permissions = static_cast<DWORD>(permissions_);
  // Lowest byte first: permissions of -4 are added as FC FF FF FF.
  for (int n = 0; n < 4; ++n) input += static_cast<char>(permissions >> (8 * n));
  input += Bytes(documentId_, sizeof documentId_);
  CStringA digest = Md5(input);
  if (securityRevision_ >= 3)
    for (int n = 0; n < kExtraHashes; ++n) digest = Md5(digest.Left(keyLength_ / 8));
  return digest.Left(keyLength_ / 8);
}

CStringA CPdfFile::ComputeUserValue() const {
  if (securityRevision_ < 3) {
    CStringA user;
    CRc4(fileKey_).Process(Bytes(kPadding, kPaddedSize), user);
    return user;
  }
  const CStringA digest = Md5(Bytes(kPadding, kPaddedSize) + Bytes(documentId_, sizeof documentId_));
  // The encrypted digest has 16 bytes, and zeros fill it up to the 32 the entry needs.
  return EncryptWithPasses(fileKey_, digest) + CStringA('\0', kDigestSize);
}

CStringA CPdfFile::GetObjectKey(int number) const {
  // An empty key tells callers that the document is not encrypted.
  if (keyLength_ == 0) return CStringA();
  CStringA input = fileKey_;
  for (int n = 0; n < 3; ++n) input += static_cast<char>(static_cast<DWORD>(number) >> (8 * n));
  input += CStringA('\0', 2);
  // Five bytes longer than the file key, up to the digest's 16: a 5 byte key gives 10, a 16 byte
  // key stays at 16.
  const int length = fileKey_.GetLength() + 5 < kDigestSize ? fileKey_.GetLength() + 5 : kDigestSize;
  return Md5(input).Left(length);
}

int CPdfFile::WriteEncryptionDictionary(int number) {
  if (BeginObject(number) < 0) return 0;
  if (!output_.Printf("<<\n/Filter /Standard\n/V %d\n/R %d\n", securityVersion_, securityRevision_)) return 0;
  if (securityVersion_ == 2 && !output_.Printf("/Length %d\n", keyLength_)) return 0;
  if (!output_.Printf("/P %d\n", permissions_)) return 0;
  const CStringA owner = MakePdfLiteralBytes(ComputeOwnerValue());
  const CStringA user = MakePdfLiteralBytes(ComputeUserValue());
  // Both values go out without object encryption, since a reader needs them before it has any key.
  if (!output_.WriteString("/O ") || !output_.WriteString(owner, owner.GetLength()) || !output_.WriteString("\n/U ") ||
      !output_.WriteString(user, user.GetLength()) || !output_.WriteString("\n>>\n"))
    return 0;
  return EndObject();
}
