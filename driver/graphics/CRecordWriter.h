// The record stream writer of the printer driver: every record of a job
// file goes through it. It frames records as the spool format wants them
// (formats/spool/SpoolFormat.h), deflates large bodies when compression is
// on, counts the bytes of the stream so that records can name each other by
// stream offset, patches size fields known only after a body, and keeps the
// statistics that the table of contents reports.
//
// Header forms written by RecordBegin (body size S):
//   S <= 253                                 opcode, S
//   S >= 254, compression on and allowed     opcode, 255, codec 2, DWORD stored
//                                            length, DWORD S (both patched when
//                                            the record finishes), raw deflate body
//   S <= 65535                               opcode, 254, WORD S
//   otherwise                                opcode, 255, codec 0, DWORD S
//
// Memory: the writer's buffers and fix-up list are driver memory
// (PoolMemory.h).
//
// Output: the writer keeps the job file's bytes in a buffer of its own
// (kOutputBufferSize) and hands them to the file in large writes, so that a
// record costs no system call; a size field still in the buffer is patched
// there, one already in the file through a seek. A compressed body is
// gathered in a buffer of the deflate stream's size (kWgzBufferSize) and
// deflated whole (libdeflate) into the output, its sizes written into the
// header while that is still buffered: most compressed records are a text
// run of a few hundred bytes, for which opening, flushing and closing a
// deflate stream and patching the file cost far more than the deflating.
// Only a body larger than that buffer opens the codec's deflate stream,
// which writes straight into the file behind the flushed buffer.
//
// Failure is sticky: the first write, flush, patch or compressor that fails
// sets the error flag, and from then on every write refuses (FALSE, even
// for zero bytes) without touching the file. The flag is also set by the
// device for failed hooks and aborted documents, and cleared only by
// Attach (a new document). A stream that would pass 4 GiB fails instead of
// wrapping its 32-bit offsets.
//
// The writer does not own the file: the device opens and closes it; Flush
// must succeed before the file is closed for the document to be complete.
// One thread at a time (the engine calls a device's hooks one at a time).
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "codec/CBufferDeflater.h"
#include "driver/graphics/PoolMemory.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

class File;
class CPageList;
struct WgzStream;

// The last record begun (RecordBegin, RecordBeginCompressed).
struct LastRecord {
  BYTE opcode = 0;
  DWORD declaredSize = 0;  // 0 for a compressed record
  DWORD offset = 0;        // stream offset of its header
  BYTE codec = 0;
  DWORD count = 0;  // records begun in this document
};

// What the table of contents reports of the stream; raised by the writers
// of each kind of record, zero at the start of each document.
struct StreamStatistics {
  DWORD tocFlags = 0;  // bit 0 is added by WriteToc
  DWORD largestRecord = 0;
  DWORD brushRecords = 0;
  DWORD fontRecords = 0;
  DWORD embeddedFonts = 0;
  DWORD largestPath = 0;       // most points in one subpath of a path or clip path
  DWORD largestClipRects = 0;  // most rectangles in one clip-rectangle record
};

// The object id of a brush, font or embedded-font record about to be
// written at `streamOffset`: the offset with kObjectIdIsOffset while it is
// below kObjectOffsetLimit, else the next value of `counter` (one counter
// per kind of object for the whole process, starting at 1, restarting at 1
// before a value with any of the top four bits set). Any thread.
DWORD MakeObjectId(DWORD streamOffset, std::atomic<DWORD>& counter);
// The process-wide counters of brush and font ids.
extern std::atomic<DWORD> g_brushIdCounter;
extern std::atomic<DWORD> g_fontIdCounter;

class CRecordWriter {
 public:
  static constexpr DWORD kOutputBufferSize = 65536;
  // Engine-owned bits are written in pieces of this size.
  static constexpr DWORD kScratchSize = 1024;
  // The codec of compressed records: raw deflate.
  static constexpr BYTE kCompressedCodec = kCodecRawDeflate;
  // The format version word of the version record: format 12, flags 0xC0
  // (bit 31: every string of the file is UTF-16).
  static constexpr DWORD kVersionWord = 0xC000000C;
  // The version word of a stream sent into a print job (flags 0x80): the
  // spooler side takes no other.
  static constexpr DWORD kPrinterVersionWord = 0x8000000C;

  CRecordWriter();
  ~CRecordWriter();
  CRecordWriter(const CRecordWriter&) = delete;
  CRecordWriter& operator=(const CRecordWriter&) = delete;

  // Starts a new stream into `file` (open, empty, positioned at its start;
  // null: no file, every write fails): offset 0, no error, the last record
  // and the statistics cleared. An open compressor is dropped.
  void Attach(File* file);
  // Starts a new stream, as Attach, that goes into the print job open on
  // `printer` through EngWritePrinter, for a driver that cannot write
  // files: a size field cannot be patched there, so PatchDword queues a
  // fix-up instead (WriteFixupLists writes them at the end), and a
  // compressed body of any size is deflated whole.
  void AttachPrinter(HANDLE printer);
  // Forgets the file or printer (after the device closed it).
  void Detach();
  File* GetFile() const { return file_; }

  // Hands the buffered bytes to the file; false (and the error flag) when
  // that fails or the flag was already set.
  [[nodiscard]] bool Flush();

  bool Failed() const { return failed_; }
  void SetFailed() { failed_ = true; }

  // Whether bodies of 254 bytes or more are deflated (the job DEVMODE's
  // Compression bit 0x10); the trailer is written with it off.
  void SetCompression(bool on) { compression_ = on; }
  bool Compression() const { return compression_; }

  // Bytes of the stream so far, counted from the magic.
  DWORD StreamOffset() const { return offset_; }
  // Test seam: pretends the stream already holds `offset` bytes (the bytes
  // written to the file are unchanged), so that the object-id and TOC flag
  // boundaries can be reached without writing 256 MiB.
  void SetStreamOffsetForTest(DWORD offset);

  const LastRecord& Last() const { return last_; }
  StreamStatistics& Statistics() { return statistics_; }
  const StreamStatistics& Statistics() const { return statistics_; }

  // --- Raw stream --------------------------------------------------------
  // FALSE at once when the error flag is set; TRUE for length 0; into the
  // open compressor, else into the stream. Any failure sets the flag.
  [[nodiscard]] BOOL StreamWrite(const void* data, DWORD length);
  // For bytes that belong to the engine (a surface's bits): written in
  // pieces of at most kScratchSize.
  [[nodiscard]] BOOL StreamWriteBuffered(const void* data, DWORD length);
  // StreamWrite for the driver's own data, else StreamWriteBuffered.
  [[nodiscard]] BOOL StreamWriteData(const void* data, DWORD length, bool driversOwn);
  [[nodiscard]] BOOL StreamWriteByte(BYTE value);
  [[nodiscard]] BOOL StreamWriteWord(WORD value);
  [[nodiscard]] BOOL StreamWriteDword(DWORD value);
  // The low 16 bits of x and y, as an SPoint.
  [[nodiscard]] BOOL StreamWritePoint(LONG x, LONG y);

  // --- Records -----------------------------------------------------------
  // Writes the header of a record whose body of `size` bytes follows (see
  // the table above); `noCompression` keeps the body stored. Counts the
  // record and raises the largest-record statistic. A compressed record
  // opens the compressor, which RecordFinish closes.
  [[nodiscard]] BOOL RecordBegin(BYTE opcode, DWORD size, bool noCompression);
  // Opcode, 255, `codec`, then a zero size DWORD (and for a codec other
  // than 0 a second one) to be patched; the stream offset of the first
  // DWORD goes to *sizeOffset. Image records call it with codec 0.
  [[nodiscard]] BOOL RecordBeginCompressed(BYTE opcode, BYTE codec, DWORD* sizeOffset);
  // Closes an open compressor and patches the record's stored length and
  // body size; without a compressor nothing to do.
  [[nodiscard]] BOOL RecordFinish();
  // RecordBegin (compression allowed), the body, RecordFinish.
  [[nodiscard]] BOOL RecordWrite(BYTE opcode, DWORD size, const void* body);
  // The text and its terminating zero (2 x length + 2 bytes).
  [[nodiscard]] BOOL WriteStringRecord(BYTE opcode, LPCWSTR text);
  // The text converted from the system code page (at most
  // kMaxAnsiRecordText characters), as WriteStringRecord.
  [[nodiscard]] BOOL WriteStringRecordAnsi(BYTE opcode, LPCSTR text);
  static constexpr int kMaxAnsiRecordText = 259;
  // Overwrites the DWORD at a stream offset already written; into a
  // printer, queues the fix-up.
  [[nodiscard]] BOOL PatchDword(DWORD streamOffset, DWORD value);
  // Appends a pair to the fix-up list; FALSE (last error
  // ERROR_NOT_ENOUGH_MEMORY, error flag set) when memory is short.
  [[nodiscard]] BOOL QueueFixup(DWORD streamOffset, DWORD value);
  // The queued pairs {stream offset, value}, in the order queued.
  using FixupList = std::vector<std::pair<DWORD, DWORD>, DriverAllocator<std::pair<DWORD, DWORD>>>;
  const FixupList& Fixups() const { return fixups_; }
  // One OpFixups record per kFixupsPerList queued pairs, in order, stored;
  // the list is then empty.
  [[nodiscard]] BOOL WriteFixupLists();

  // OpVersion: kVersionWord (into a printer kPrinterVersionWord), then the
  // driver version 320.
  [[nodiscard]] BOOL WriteVersionRecord();
  // OpToc: `header` (its flags get the statistic's flags, plus
  // kTocIdsAreOffsets while the stream is below kObjectOffsetLimit) and
  // the pages' entries in order. The header's statistics are the caller's.
  [[nodiscard]] BOOL WriteToc(const TocHeader& header, const CPageList& pages);

 private:
  // Appends to the stream (buffer or file) and advances the offset.
  [[nodiscard]] bool Append(const void* data, DWORD length);
  [[nodiscard]] bool WriteOut(const void* data, DWORD length);
  BOOL Fail();
  void DropCompressor();
  // Gathers compressed body bytes; a body that outgrows the buffer goes on
  // through the deflate stream (SpillStagedBody).
  [[nodiscard]] BOOL StageBody(const void* data, DWORD length);
  [[nodiscard]] BOOL SpillStagedBody();
  [[nodiscard]] BOOL FinishStagedBody();
  // Notes a record begun at the current offset as the last one.
  void NoteRecord(BYTE opcode, DWORD declaredSize, BYTE codec);

  // Makes room for a staged body of `length` bytes (and its deflated
  // bytes) where no deflate stream can take over.
  [[nodiscard]] bool GrowStaging(DWORD length);

  File* file_ = nullptr;
  HANDLE printer_ = nullptr;
  FixupList fixups_;
  DriverBuffer<BYTE> buffer_;
  DWORD buffered_ = 0;
  DWORD offset_ = 0;
  // Stream offset of the file's first byte (0 but for the test seam).
  DWORD base_ = 0;
  bool failed_ = false;
  bool compression_ = false;
  WgzStream* compressor_ = nullptr;
  DWORD compressorSizeOffset_ = 0;
  // The body of the compressed record being written, while staging_; and
  // room for its deflated bytes.
  bool staging_ = false;
  DriverBuffer<BYTE> staged_;
  DWORD stagedLength_ = 0;
  DWORD stagedCapacity_ = 0;
  DriverBuffer<BYTE> deflated_;
  DWORD deflatedCapacity_ = 0;
  // Bodies below kSmallBody (text runs, most of a job's records) cost
  // libdeflate more in setting up than in matching: its fastest level
  // deflates them in about three quarters of the time, half a per cent
  // larger. Larger ones (images among them) keep the default level.
  static constexpr DWORD kSmallBody = 1024;
  CBufferDeflater smallDeflater_{1};
  CBufferDeflater deflater_;
  LastRecord last_;
  StreamStatistics statistics_;
};
