// RecordCodec: the base of the codecs that compress and decompress record
// bodies and collection members, each known by the codec id that spool
// files and collections store (the registry of codecs: CodecRegistry.h).
//
// Every operation returns 1 on success and 0 on failure, after reporting the
// failure through the error reporter. File handles stay the caller's; the
// operations move their file pointers. Output pointers may be null. The
// base class implements nothing: every operation returns 0.
//
// Progress: the operations on files take a progress window (or null): its
// bar counts the pieces of 32767 bytes and is stepped before each; once it
// is cancelled (its pump returns 0) the operation stops and fails without a
// message.
#pragma once

#include "platform/base/types.h"

class IProgressWindow;

class RecordCodec {
 public:
  RecordCodec() = default;
  RecordCodec(const RecordCodec&) = delete;
  RecordCodec& operator=(const RecordCodec&) = delete;
  virtual ~RecordCodec();

  DWORD GetId() const { return id_; }

  // Compresses `size` bytes into the target at its current position;
  // *compressedSize receives the bytes written there (all of them, framing
  // included). A size of 0 writes nothing and succeeds.
  [[nodiscard]] virtual int CompressMemory(const void* data, DWORD size, HANDLE target, DWORD* compressedSize);
  // The size of a buffer that always holds what CompressToBuffer makes of
  // `size` bytes; 0 when the codec cannot compress into memory (nothing is
  // reported).
  virtual DWORD GetCompressBound(DWORD size);
  // Compresses `size` bytes into the buffer, the same bytes CompressMemory
  // writes to a file; *compressedSize receives the bytes placed. Output
  // that does not fit fails; GetCompressBound(size) bytes always suffice.
  // A size of 0 places nothing and succeeds.
  [[nodiscard]] virtual int CompressToBuffer(const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                             DWORD* compressedSize);
  // Compresses the whole source file into the target at its position.
  [[nodiscard]] virtual int CompressFile(HANDLE source, HANDLE target, DWORD* sourceSize, DWORD* compressedSize,
                                         IProgressWindow* progress);
  // Decompresses the region [offset, offset + length) of the source into the
  // buffer. Data that does not fit is left unread: the buffer is filled and
  // the call succeeds. A region that is damaged or ends inside the data
  // fails. *outputSize receives the bytes placed.
  [[nodiscard]] virtual int DecompressToMemory(HANDLE source, DWORD offset, DWORD length, void* buffer,
                                               DWORD bufferSize, DWORD* outputSize);
  // Decompresses the region into the target at its position. With an
  // expected size other than 0, output of another size fails.
  [[nodiscard]] virtual int DecompressToFile(HANDLE source, DWORD offset, DWORD length, HANDLE target,
                                             DWORD* outputSize, DWORD expectedSize, IProgressWindow* progress);

 protected:
  explicit RecordCodec(DWORD id) : id_(id) {}

 private:
  DWORD id_ = 0;
};
