/*
 * Keeps one process-wide map from numbers to pointers: construction enters a target, destruction
 * takes it out and Find reads it, all under the same lock.
 */
#include "viewer/HookContext.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex gLock;
std::unordered_map<DWORD, void*> gTargets;
DWORD gLast = 0;

}  // namespace

HookContext::HookContext(void* target) {
  std::lock_guard<std::mutex> hold(gLock);
  do {
    // When the counter wraps round, 0 and numbers still registered are passed over.
    number_ = ++gLast;
  } while (number_ == 0 || gTargets.count(number_) != 0);
  gTargets.emplace(number_, target);
}

HookContext::~HookContext() {
  std::lock_guard<std::mutex> hold(gLock);
  gTargets.erase(number_);
}

void* HookContext::Find(DWORD number) {
  std::lock_guard<std::mutex> hold(gLock);
  auto found = gTargets.find(number);
  return found == gTargets.end() ? nullptr : found->second;
}
