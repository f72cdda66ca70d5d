// ByteRange: a half-open range [start, end) of file offsets, as the XOR
// reduction marks the parts of a sequence. The empty range is (0, 0).
#pragma once

#include "platform/base/types.h"

class ByteRange {
 public:
  void Set(DWORD start, DWORD end) {
    start_ = start;
    end_ = end;
  }
  void SetSpan(DWORD start, DWORD length) { Set(start, start + length); }
  void SetStart(DWORD start) { start_ = start; }
  void SetEnd(DWORD end) { end_ = end; }
  void Clear() { Set(0, 0); }

  DWORD Start() const { return start_; }
  DWORD End() const { return end_; }
  DWORD Length() const { return end_ - start_; }
  [[nodiscard]] bool IsEmpty() const { return end_ <= start_; }
  [[nodiscard]] bool Contains(DWORD offset) const { return start_ <= offset && offset < end_; }

 private:
  DWORD start_ = 0;
  DWORD end_ = 0;
};
