/*
 * Seals and opens byte blocks with AES-256-GCM under a per-user key kept in a file, and hands out
 * random bytes from the kernel. Both directions check their arguments, fetch the key through
 * UserKey and give it to RunCipher, which does the cipher work either way. Protecting may create
 * the key file, while unprotecting only reads it. The key is not cached between calls, so the file
 * is the one state that calls and processes share.
 */
#include "platform/services/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/memory.h"

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// The blob: magic and version (also authenticated), nonce, tag, sealed data.
constexpr unsigned char kHeader[] = {'V', 'Q', 'D', 'P', 1};
// 5 header bytes, 12 of nonce and 16 of tag make 33, so a blob is 33 bytes longer than its data
// and an empty input still gives a 33-byte blob.
constexpr size_t kOverhead = sizeof kHeader + kNonceSize + kTagSize;

using Key = std::array<unsigned char, kKeySize>;

bool FillRandom(void* buffer, size_t length) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    // getrandom may deliver fewer bytes than asked for, so the loop moves on by what came and asks
    // for the rest.
    const ssize_t got = getrandom(bytes, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

bool ReadKey(const std::string& path, Key& key) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat status = {};
  size_t got = 0;
  // A key others could read, or someone else's file, is no key of this user.
  if (fstat(fd, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 077) == 0 && S_ISREG(status.st_mode)) {
    while (got < key.size()) {
      const ssize_t n = read(fd, key.data() + got, key.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // End of file or a read error ends the loop early; a file shorter than 32 bytes then fails
      // the length test at the end.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  close(fd);
  return got == key.size();
}

// The key of the logged-on user; made when `create` and there is none yet.
// Two processes making it at once agree on the first one written.
bool UserKey(bool create, Key& key) {
  const std::string& sid = platform::Machine().userSid;
  // The SID becomes part of a file name, so a slash or a dot in it must not get through: it could
  // lead out of the folder.
  if (sid.empty() || !std::all_of(sid.begin(), sid.end(),
                                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
    return false;
  const std::string folder = platform::MachineRoot() + "/protect";
  const std::string path = folder + "/" + sid + ".key";
  if (ReadKey(path, key)) return true;
  if (!create) return false;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  Key fresh;
  if (!FillRandom(fresh.data(), fresh.size())) return false;
  // The key is written under a name of this process and gets its final name only when complete, so
  // a reader never meets a half-written key.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && fsync(fd) == 0;
  close(fd);
  // link() never replaces a key another process made meanwhile.
  if (written) (void)link(temporary.c_str(), path.c_str());
  unlink(temporary.c_str());
  OPENSSL_cleanse(fresh.data(), fresh.size());
  // The key is read back instead of returning `fresh`: when another process linked first, the file
  // holds that process's key, and data sealed with `fresh` could not be opened later.
  return ReadKey(path, key);
}

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// AES-256-GCM over `in` into `out` (as long as `in`); the header and the
// entropy are authenticated too. Sealing writes `tag`, opening checks it.
bool RunCipher(bool seal, const Key& key, const unsigned char* nonce, const DATA_BLOB* entropy, const unsigned char* in,
               size_t length, unsigned char* out, unsigned char* tag) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  EVP_CIPHER_CTX* c = context.get();
  int n = 0;
  if (EVP_CipherInit_ex(c, EVP_aes_256_gcm(), nullptr, key.data(), nonce, seal ? 1 : 0) != 1) return false;
  // A null output marks the bytes as authenticated but not encrypted; GCM needs all of these
  // before the first byte of data.
  if (EVP_CipherUpdate(c, nullptr, &n, kHeader, sizeof kHeader) != 1) return false;
  if (entropy && entropy->cbData &&
      EVP_CipherUpdate(c, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) != 1)
    return false;
  if (length && EVP_CipherUpdate(c, out, &n, in, static_cast<int>(length)) != 1) return false;
  // Opening needs the tag before the final step, which compares it; sealing can fetch it only
  // after that step.
  if (!seal && EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1) return false;
  if (EVP_CipherFinal_ex(c, out + length, &n) != 1) return false;
  return !seal || EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

bool ValidArguments(const DATA_BLOB* in, LPVOID reserved, LPVOID prompt, DWORD flags, const DATA_BLOB* out) {
  // The size limit keeps data plus overhead within a signed 32-bit int, since the cipher calls
  // take int lengths. A null data pointer is accepted when the count is 0.
  if (!in || !out || reserved || prompt || (flags & CRYPTPROTECT_LOCAL_MACHINE) || (in->cbData && !in->pbData) ||
      in->cbData > 0x7FFFFFFF - kOverhead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

BYTE* Allocate(size_t size) {
  // At least one byte is requested, so that an empty plaintext still gives the caller a block to
  // free.
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, std::max<size_t>(size, 1)));
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

}  // namespace

BOOL CryptProtectData(const DATA_BLOB* dataIn, LPCWSTR, const DATA_BLOB* optionalEntropy, LPVOID reserved,
                      LPVOID prompt, DWORD flags, DATA_BLOB* dataOut) {
  if (!ValidArguments(dataIn, reserved, prompt, flags, dataOut)) return FALSE;
  Key key;
  if (!UserKey(true, key)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const size_t size = kOverhead + dataIn->cbData;
  BYTE* blob = Allocate(size);
  bool sealed = false;
  if (blob) {
    std::memcpy(blob, kHeader, sizeof kHeader);
    unsigned char* nonce = blob + sizeof kHeader;
    unsigned char* tag = nonce + kNonceSize;
    // Each blob gets a fresh nonce, because GCM loses its protection when a nonce repeats under
    // the same key.
    sealed = FillRandom(nonce, kNonceSize) &&
             RunCipher(true, key, nonce, optionalEntropy, dataIn->pbData, dataIn->cbData, tag + kTagSize, tag);
    if (!sealed) {
      LocalFree(blob);
      SetLastError(ERROR_INVALID_DATA);
    }
  }
  OPENSSL_cleanse(key.data(), key.size());
  if (!sealed) return FALSE;
  dataOut->pbData = blob;
  dataOut->cbData = static_cast<DWORD>(size);
  return TRUE;
}

BOOL CryptUnprotectData(const DATA_BLOB* dataIn, LPWSTR* description, const DATA_BLOB* optionalEntropy, LPVOID reserved,
                        LPVOID prompt, DWORD flags, DATA_BLOB* dataOut) {
  if (!ValidArguments(dataIn, reserved, prompt, flags, dataOut)) return FALSE;
  if (description) *description = nullptr;
  // The length is tested first, so that the header comparison and the offsets below stay inside
  // the input. Exactly 33 bytes pass and give empty data.
  if (dataIn->cbData < kOverhead || std::memcmp(dataIn->pbData, kHeader, sizeof kHeader) != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  Key key;
  // No key is made here: a new one could not open a blob that already exists.
  if (!UserKey(false, key)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const unsigned char* nonce = dataIn->pbData + sizeof kHeader;
  unsigned char tag[kTagSize];
  std::memcpy(tag, nonce + kNonceSize, kTagSize);
  const size_t size = dataIn->cbData - kOverhead;
  BYTE* plain = Allocate(size);
  bool opened = false;
  if (plain) {
    opened = RunCipher(false, key, nonce, optionalEntropy, nonce + kNonceSize + kTagSize, size, plain, tag);
    if (!opened) {
      // Decrypted bytes are written before the tag is checked, so a failed opening can leave
      // unverified plaintext in the block.
      OPENSSL_cleanse(plain, size);
      LocalFree(plain);
      SetLastError(ERROR_INVALID_DATA);
    }
  }
  OPENSSL_cleanse(key.data(), key.size());
  if (!opened) return FALSE;
  dataOut->pbData = plain;
  dataOut->cbData = static_cast<DWORD>(size);
  return TRUE;
}

BOOLEAN RtlGenRandom(LPVOID buffer, ULONG length) {
  if (length && !buffer) return FALSE;
  return FillRandom(buffer, length) ? TRUE : FALSE;
}
