// The RC4 key schedule and keystream.
#include "pdf/writer/CRc4.h"

#include <cstring>
#include <utility>

// Encrypts or decrypts bytes with RC4; both are the same XOR with the keystream. SetKey builds the
// permutation and restarts the stream, while successive Process calls continue it, so the two
// sides must process the same bytes in the same order from the same key.
CRc4::CRc4(const BYTE* key, int length) { SetKey(key, length); }

CRc4::CRc4(const CStringA& key) { SetKey(key); }

void CRc4::SetKey(const BYTE* key, int length) {
  for (int n = 0; n < 256; ++n) state_[n] = static_cast<BYTE>(n);
  i_ = 0;
  j_ = 0;
  if (!key || length <= 0) return;
  BYTE j = 0;
  for (int n = 0; n < 256; ++n) {
    // A short key repeats: with 5 bytes, n = 7 takes key[2]. The sum wraps at 256.
    j = static_cast<BYTE>(j + state_[n] + key[n % length]);
    std::swap(state_[n], state_[j]);
  }
}

void CRc4::SetKey(const CStringA& key) { SetKey(reinterpret_cast<const BYTE*>(key.GetString()), key.GetLength()); }

// Each input byte is read before its output is stored, so both may be the same buffer.
void CRc4::Process(const BYTE* input, DWORD size, BYTE* output) {
  BYTE i = i_, j = j_;
  for (DWORD n = 0; n < size; ++n) {
    i = static_cast<BYTE>(i + 1);
    j = static_cast<BYTE>(j + state_[i]);
    std::swap(state_[i], state_[j]);
    output[n] = static_cast<BYTE>(input[n] ^ state_[static_cast<BYTE>(state_[i] + state_[j])]);
  }
  i_ = i;
  j_ = j;
}

void CRc4::Process(const CStringA& input, CStringA& output) {
  const int length = input.GetLength();
  CStringA result;
  char* out = result.GetBufferSetLength(length);
  Process(reinterpret_cast<const BYTE*>(input.GetString()), static_cast<DWORD>(length), reinterpret_cast<BYTE*>(out));
  // The explicit length matters because encrypted bytes may include zeros.
  result.ReleaseBuffer(length);
  output = std::move(result);
}

CStringA CRc4::EncryptText(LPCSTR text) {
  CStringA input(text ? text : "");
  CStringA output;
  Process(input, output);
  return output;
}
