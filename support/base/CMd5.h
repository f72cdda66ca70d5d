// CMd5: the MD5 message digest (RFC 1321), of one block at once or of
// bytes fed in pieces (the installation code uses it to notice a changed
// settings INI file, the PDF writer for the document ID and the keys of
// the standard security handler).
//
// States: fresh (nothing digested yet), updating (bytes added, digest not
// taken) and final (digest taken). Update on a fresh or final object starts
// a new digest; Final on an updating object finalises it, on a final one
// returns the digest it holds, on a fresh one gives the digest of no bytes.
//
// Texts are digested as the bytes of their characters, without the
// terminator: one byte a character in the 8-bit build, two (UTF-16,
// little-endian) in the UTF-16 build.
//
// The object owns no resources; one thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CMd5 {
 public:
  static constexpr int kDigestSize = 16;

  // A fresh object.
  CMd5();
  // Starts a fresh context and digests `length` bytes at `data` at once (a
  // null `data` or a length of 0 or less digests nothing). When `digest`
  // is given, the context is finalised and the 16 bytes are copied there.
  CMd5(const void* data, int length, BYTE* digest);
  ~CMd5() = default;

  // Adds `length` bytes (a null `data` or a length of 0 or less adds none)
  // to the digest, starting a new one first when the object is fresh or
  // final. With `digest`, the digest is then finalised and its 16 bytes
  // copied there.
  void Update(const void* data, int length, BYTE* digest = nullptr);
  // The characters of a NUL-terminated text (a null text adds nothing).
  void Update(LPCTSTR text, BYTE* digest = nullptr);
  // The characters of a string.
  void Update(const CString& text, BYTE* digest = nullptr);

  // Finalises the digest when bytes were added since the last Final and
  // returns the 16 bytes held in the object (valid until the next Update).
  const BYTE* Final();
  // Final, copied to 16 bytes at `digest`.
  void CopyDigest(BYTE* digest);

 private:
  enum class State { Fresh, Updating, Final };

  void Restart();
  void Add(const BYTE* data, size_t length);
  void Transform(const BYTE* block);

  DWORD state_[4];
  ULONGLONG bytes_ = 0;  // digested so far
  BYTE pending_[64];     // the bytes of a block not yet transformed
  BYTE digest_[kDigestSize] = {};
  State phase_ = State::Fresh;
};
