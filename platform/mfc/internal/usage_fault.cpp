/*
 * Reports a misuse on standard error and aborts, flushing first because abort need not flush open
 * streams.
 */
#include "platform/mfc/internal/usage_fault.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void MfcUsageFault(const char* call, const char* what, long long value, long long limit) {
  std::fprintf(stderr, "%s: %s %lld outside 0..%lld\n", call, what, value, limit);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
