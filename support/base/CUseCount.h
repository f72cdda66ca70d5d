// CUseCount: a plain counter of the users of a shared resource (a loaded
// library); not locked, like its owner.
#pragma once

#include "platform/base/types.h"

class CUseCount {
 public:
  LONG Increment() { return ++count_; }
  LONG Decrement() { return --count_; }
  LONG Get() const { return count_; }

 private:
  LONG count_ = 0;
};
