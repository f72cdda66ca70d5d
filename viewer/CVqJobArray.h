// CVqJobArray: the jobs a handler collects for one PDF file, as complete
// copies of their job records, in the order they came.
//
// The array owns its copies. It grows by an eighth of its size at a time,
// at least 4 and at most 1024 records. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "support/base/MallocPtr.h"
#include "support/protocol/HandlerPlugin.h"

class CVqJobArray {
 public:
  CVqJobArray() = default;
  CVqJobArray(const CVqJobArray&) = delete;
  CVqJobArray& operator=(const CVqJobArray&) = delete;

  // Appends a copy of the record: 1, or 0 (nothing changed) when the array
  // cannot grow.
  [[nodiscard]] int Add(const VqJob& job);
  int GetSize() const { return size_; }
  // Record `index`, 0 <= index < GetSize().
  const VqJob& operator[](int index) const { return jobs_.get()[index]; }
  // Forgets every record; the storage is kept.
  void RemoveAll() { size_ = 0; }

 private:
  MallocPtr<VqJob> jobs_;
  int size_ = 0;
  int capacity_ = 0;
};
