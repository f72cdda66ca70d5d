/*
 * Newly posted status bits are merged into a thread's input before its word is signalled, so a
 * woken waiter finds them.
 */
#include "platform/kernel/thread_input.h"

#include "platform/kernel/processes/thread_record.h"

namespace platform {

std::shared_ptr<ThreadInput> ThreadInput::OfCurrentThread() { return ThreadRecord::Current().Input(); }

void ThreadInput::Post(DWORD queueStatus) {
  newInput_.fetch_or(queueStatus, std::memory_order_seq_cst);
  Signal(word_, false);
}

}  // namespace platform
