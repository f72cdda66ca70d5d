// The MD5 message digest of RFC 1321.
#include "support/base/CMd5.h"

#include <cstring>

#include "platform/base/codepage.h"

namespace {

// floor(abs(sin(i + 1)) * 2^32), the additive constants of the 64 steps.
constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotations of each round's four steps.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// `n` must be 1 to 31, because shifting a 32-bit value by 32 is undefined; the entries of kShift
// run from 4 to 23.
DWORD RotateLeft(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

DWORD LoadLittleEndian(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

void StoreLittleEndian(DWORD x, BYTE* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(x >> (8 * i));
}

}  // namespace

CMd5::CMd5() { Restart(); }

CMd5::CMd5(const void* data, int length, BYTE* digest) {
  Restart();
  Update(data, length, digest);
}

void CMd5::Restart() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  bytes_ = 0;
  phase_ = State::Fresh;
}

void CMd5::Update(const void* data, int length, BYTE* digest) {
  // Final leaves the padding mixed into state_ and counted in bytes_, so more bytes cannot
  // continue that digest and a new one has to start.
  if (phase_ == State::Final) Restart();
  phase_ = State::Updating;
  if (data && length > 0) Add(static_cast<const BYTE*>(data), static_cast<size_t>(length));
  if (digest) CopyDigest(digest);
}

void CMd5::Update(LPCTSTR text, BYTE* digest) {
  const int length = text ? lstrlen(text) : 0;
  Update(text, length * static_cast<int>(sizeof(TCHAR)), digest);
}

// Takes the length from the string object, so embedded NULs are digested too, whereas the LPCTSTR
// overload stops at the first one.
void CMd5::Update(const CString& text, BYTE* digest) {
  Update(text.GetString(), text.GetLength() * static_cast<int>(sizeof(TCHAR)), digest);
}

void CMd5::CopyDigest(BYTE* digest) { std::memcpy(digest, Final(), kDigestSize); }

// Transforms whole blocks straight from `data` and keeps only the remainder in pending_. With 10
// bytes pending, adding 70 takes 54 to complete the block, transforms it and leaves 16 pending.
void CMd5::Add(const BYTE* data, size_t length) {
  // Must be read before bytes_ grows: the count modulo 64 is also the fill level of pending_,
  // which has no counter of its own.
  size_t used = static_cast<size_t>(bytes_ % 64);
  bytes_ += length;
  if (used) {
    const size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(pending_ + used, data, take);
    data += take;
    length -= take;
    used += take;
    // The block is still short, so it waits in pending_ for the next call; transforming it now
    // would digest stale bytes.
    if (used < 64) return;
    Transform(pending_);
  }
  for (; length >= 64; data += 64, length -= 64) Transform(data);
  if (length) std::memcpy(pending_, data, length);
}

void CMd5::Transform(const BYTE* block) {
  DWORD x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  DWORD a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    DWORD f;
    int word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d), word = i;
        break;
      case 1:
        f = (b & d) | (c & ~d), word = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d, word = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d), word = (7 * i) % 16;
        break;
    }
    // Uses all four working values before they shift along below. There `c = b` has to come before
    // `b += rotated`, since c takes the old b.
    const DWORD rotated = RotateLeft(a + f + kSine[i] + x[word], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  // The block's result is added to the previous state rather than replacing it, which chains each
  // block to those before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

const BYTE* CMd5::Final() {
  if (phase_ == State::Final) return digest_;
  BYTE length[8];
  // Taken before the padding is added, because Add advances bytes_ and the padding must not count
  // as message length.
  const ULONGLONG bits = bytes_ * 8;
  for (int i = 0; i < 8; ++i) length[i] = static_cast<BYTE>(bits >> (8 * i));
  // A 0x80 byte, zeros up to 56 bytes into a block, then the bit count.
  static const BYTE kPadding[64] = {0x80};
  const size_t used = static_cast<size_t>(bytes_ % 64);
  // Leaves exactly 8 bytes free in the last block for the length. With 3 bytes used it adds 53 (3
  // + 53 = 56); with 60 used the length no longer fits, so it adds 60 and ends 56 bytes into the
  // next block. The most it adds is 64, at 56 used, which is the size of kPadding.
  Add(kPadding, used < 56 ? 56 - used : 120 - used);
  Add(length, 8);
  for (int i = 0; i < 4; ++i) StoreLittleEndian(state_[i], digest_ + 4 * i);
  // From here on Final returns the stored digest_ instead of padding a second time.
  phase_ = State::Final;
  return digest_;
}
