// CVqJobArray: the growing array of job record copies.
#include "viewer/CVqJobArray.h"

#include <climits>

namespace {

constexpr int kMinGrowth = 4;
constexpr int kMaxGrowth = 1024;

}  // namespace

int CVqJobArray::Add(const VqJob& job) {
  if (size_ == capacity_) {
    // From an empty array, 0 / 8 is raised to 4; a capacity of 80 grows by 10 to 90.
    int growth = capacity_ / 8;
    if (growth < kMinGrowth) growth = kMinGrowth;
    if (growth > kMaxGrowth) growth = kMaxGrowth;
    if (capacity_ > INT_MAX - growth) return 0;
    const int capacity = capacity_ + growth;
    if (!Reallocate(jobs_, static_cast<size_t>(capacity) * sizeof(VqJob))) return 0;
    // Set only once the storage has grown, so a failed call leaves it matching the old block.
    capacity_ = capacity;
  }
  jobs_.get()[size_++] = job;
  return 1;
}
