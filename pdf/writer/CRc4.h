// CRc4: the RC4 stream cipher of the PDF standard security handler.
//
// Encryption and decryption are the same operation. The object owns no
// resources; one thread at a time. Byte strings are CStringA values whose
// units are bytes (NULs included).
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CRc4 {
 public:
  // Key schedule of `length` bytes of `key`, used cyclically; a key of no
  // bytes gives the schedule of a zero-length key (the identity table).
  CRc4(const BYTE* key, int length);
  explicit CRc4(const CStringA& key);

  void SetKey(const BYTE* key, int length);
  void SetKey(const CStringA& key);

  // XORs `size` bytes of `input` with the next keystream bytes into
  // `output`, which may be `input` itself.
  void Process(const BYTE* input, DWORD size, BYTE* output);
  // The same over the bytes of a string; `output` gets as many bytes.
  void Process(const CStringA& input, CStringA& output);
  // The NUL-terminated text, encrypted: a byte string of the text's length.
  CStringA EncryptText(LPCSTR text);

 private:
  BYTE state_[256];
  BYTE i_ = 0;
  BYTE j_ = 0;
};
