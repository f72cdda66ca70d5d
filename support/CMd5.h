// CMd5: the MD5 message digest (RFC 1321) of one block of bytes, as the
// installation code uses it to notice a changed settings INI file.
//
// The object owns no resources; one thread at a time.
#pragma once

#include "platform/base/types.h"

class CMd5 {
 public:
  static constexpr int kDigestSize = 16;

  // Starts a fresh context and digests `length` bytes at `data` at once (a
  // null `data` or a length of 0 or less digests nothing). When `digest`
  // is given, the context is finalised and the 16 bytes are copied there.
  CMd5(const void* data, int length, BYTE* digest);
  ~CMd5() = default;

  // Finalises the context the first time it is called and returns the
  // 16-byte digest held in the object; later calls return the same digest.
  const BYTE* Final();

 private:
  void Update(const BYTE* data, size_t length);
  void Transform(const BYTE* block);

  DWORD state_[4];
  ULONGLONG bytes_ = 0;  // digested so far
  BYTE pending_[64];     // the bytes of a block not yet transformed
  BYTE digest_[kDigestSize] = {};
  bool final_ = false;
};
