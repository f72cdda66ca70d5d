// CRecordInflater: inflates the raw-deflate body of a spool record (codec
// 2) from memory, in pieces, with one zlib state that is reset for every
// body, so that reading a record allocates nothing.
//
// A body is one complete deflate stream: it must end within its stored
// bytes (anything after the end of the stream is not looked at). Output
// stops when the caller's room is full. One object per reader; not shared
// between threads.
#pragma once

#include <memory>

#include "platform/base/types.h"

class CRecordInflater {
 public:
  enum class Step {
    NeedInput,  // give the next piece of the body
    Ended,      // the deflate stream ended
    Full,       // the output room is used up before the stream ended
    Damaged,    // not a deflate stream, or one that breaks off
  };

  CRecordInflater();
  CRecordInflater(const CRecordInflater&) = delete;
  CRecordInflater& operator=(const CRecordInflater&) = delete;
  ~CRecordInflater();

  // False when zlib's state could not be made (out of memory).
  [[nodiscard]] bool Start(BYTE* out, DWORD room);
  // Inflates from `count` bytes at `in`; *used receives how many it took.
  Step Feed(const BYTE* in, DWORD count, DWORD* used);
  DWORD Produced() const { return produced_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool ready_ = false;
  DWORD produced_ = 0;
};
