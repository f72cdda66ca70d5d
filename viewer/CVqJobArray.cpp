#include "viewer/CVqJobArray.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int kMinGrowth = 4;
constexpr int kMaxGrowth = 1024;

}  // namespace

CVqJobArray::~CVqJobArray() { std::free(jobs_); }

int CVqJobArray::Add(const VqJob& job) {
  if (size_ == capacity_) {
    int growth = capacity_ / 8;
    if (growth < kMinGrowth) growth = kMinGrowth;
    if (growth > kMaxGrowth) growth = kMaxGrowth;
    if (capacity_ > INT_MAX - growth) return 0;
    const int capacity = capacity_ + growth;
    void* grown = std::realloc(jobs_, static_cast<size_t>(capacity) * sizeof(VqJob));
    if (grown == nullptr) return 0;
    jobs_ = static_cast<VqJob*>(grown);
    capacity_ = capacity;
  }
  jobs_[size_++] = job;
  return 1;
}
