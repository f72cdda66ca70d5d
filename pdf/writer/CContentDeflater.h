// CContentDeflater: deflates one block at a time on a thread of its own, so
// that the PDF writer goes on with the next page while the content stream
// of the page before is compressed. The output is CBlockDeflater's, the
// same bytes the stream would have made of the block itself.
//
// The object owns its thread (started by the first Start, ended by the
// destructor, which first waits for the block in hand), a copy of the block
// and the deflated bytes. Start and Finish alternate: Start copies the block
// and hands it over; Finish waits for it and gives its deflated bytes,
// valid until the next Start. The owner's thread calls every member; the
// worker touches only the block in hand and its deflater, handed over under
// the lock.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "pdf/writer/CBlockDeflater.h"
#include "platform/base/types.h"

class CContentDeflater {
 public:
  CContentDeflater() = default;
  ~CContentDeflater();
  CContentDeflater(const CContentDeflater&) = delete;
  CContentDeflater& operator=(const CContentDeflater&) = delete;

  // Copies `size` bytes (at least one) and starts deflating them. False
  // when a block is still in hand or the thread cannot be started; nothing
  // is in hand then.
  [[nodiscard]] bool Start(const BYTE* data, DWORD size);
  // True between Start and Finish.
  bool IsBusy() const { return busy_; }
  // Waits for the block in hand; *data and *size receive its deflated
  // bytes. False when nothing was in hand or deflating failed.
  [[nodiscard]] bool Finish(const BYTE** data, DWORD* size);

 private:
  void Work();

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  // Under the lock: a block handed over, its result ready, the end asked.
  bool handed_ = false;
  bool ready_ = false;
  bool quit_ = false;
  // The owner's own view: a block is in hand.
  bool busy_ = false;
  // Handed over under the lock; the worker's while `handed_`.
  std::vector<BYTE> input_;
  std::vector<BYTE> output_;
  DWORD compressed_ = 0;
  bool deflated_ = false;
  CBlockDeflater deflater_;
};
