/*
 * Writes the records of a spool stream to a file or a printer through one output buffer. A record
 * is begun, its body streamed and then finished; a compressed body is first staged in memory and
 * deflated at the finish, or, when it outgrows the staging buffer of a file, handed to a codec
 * stream that writes into the file itself. Sizes known only at the end are patched into the
 * header, which for a printer means queueing a fixup for WriteFixupLists. The first failure sticks
 * and makes later writes fail until the writer is attached again.
 */
#include "driver/graphics/CRecordWriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "codec/CBufferDeflater.h"
#include "codec/WgzStream.h"
#include "driver/graphics/CPageList.h"
#include "driver/interface/PreFileHeader.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/ddi/winddi.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"
#include "support/system/files/File.h"

std::atomic<DWORD> g_brushIdCounter{1};
std::atomic<DWORD> g_fontIdCounter{1};

namespace {

constexpr DWORD kCounterLimitBits = 0xF0000000;

}  // namespace

// Beyond the offset limit, ids come from a counter shared by all writers, running from 1 to
// 0x0FFFFFFF. A counter at 0x10000000 has a limit bit set, so the id is 1 and 2 is stored. When
// another thread gets in between, the exchange reloads `current` and the id is worked out again.
// Counter ids are never 0, which RealizedBrushId reads as no id yet.
DWORD MakeObjectId(DWORD streamOffset, std::atomic<DWORD>& counter) {
  if (streamOffset < kObjectOffsetLimit) return streamOffset | kObjectIdIsOffset;
  DWORD current = counter.load(std::memory_order_relaxed);
  DWORD id = 0;
  do {
    id = (current & kCounterLimitBits) != 0 || current == 0 ? 1 : current;
  } while (!counter.compare_exchange_weak(current, id + 1, std::memory_order_relaxed));
  return id;
}

CRecordWriter::CRecordWriter() = default;

CRecordWriter::~CRecordWriter() { DropCompressor(); }

void CRecordWriter::AttachPrinter(HANDLE printer) {
  Attach(nullptr);
  // Set after Attach, which clears printer_ along with the rest of the state.
  printer_ = printer;
}

void CRecordWriter::Attach(File* file) {
  DropCompressor();
  file_ = file;
  printer_ = nullptr;
  fixups_.clear();
  buffered_ = 0;
  offset_ = 0;
  base_ = 0;
  failed_ = false;
  last_ = LastRecord{};
  statistics_ = StreamStatistics{};
  // The buffer is kept from one document to the next. When it cannot be allocated the writer still
  // works, since Append then writes straight through.
  if (!buffer_) buffer_ = MakeDriverBuffer<BYTE>(kOutputBufferSize);
}

// Bytes still in the buffer are dropped, so Flush has to come first if they are to reach the
// output.
void CRecordWriter::Detach() {
  DropCompressor();
  file_ = nullptr;
  printer_ = nullptr;
  buffered_ = 0;
}

// Moves the stream offset without moving the file: base_ takes up the difference, so that offset
// minus base_ remains the file position. From offset 100 and base 0, a call with 1000 gives base
// 900, and 1000 - 900 is still 100.
void CRecordWriter::SetStreamOffsetForTest(DWORD offset) {
  base_ += offset - offset_;
  offset_ = offset;
}

// Abandons a body in progress; the sizes the codec returns are not patched into the header.
void CRecordWriter::DropCompressor() {
  staging_ = false;
  if (compressor_ == nullptr) return;
  DWORD in = 0, out = 0;
  (void)wgzClose(compressor_, &in, &out);
  compressor_ = nullptr;
}

BOOL CRecordWriter::Fail() {
  failed_ = true;
  return FALSE;
}

bool CRecordWriter::WriteOut(const void* data, DWORD length) {
  if (printer_ != nullptr) {
    DWORD written = 0;
    // A printer that accepts only part of the data counts as failed, since offsets already handed
    // out would no longer match the output.
    if (!EngWritePrinter(printer_, const_cast<void*>(data), length, &written) || written != length) {
      Fail();
      return false;
    }
    return true;
  }
  if (file_ == nullptr || !file_->Write(data, length)) {
    Fail();
    return false;
  }
  return true;
}

bool CRecordWriter::Flush() {
  if (failed_) return false;
  if (buffered_ == 0) return true;
  const DWORD count = buffered_;
  // Emptied before the write, so that a failed block is not sent a second time.
  buffered_ = 0;
  return WriteOut(buffer_.get(), count);
}

bool CRecordWriter::Append(const void* data, DWORD length) {
  // Offsets are 32-bit in the format: a stream that would pass them fails.
  if (length > 0xFFFFFFFFu - offset_) return Fail();
  // A block at least as large as the buffer skips it, but what is already buffered has to go out
  // first to keep the stream in order.
  if (!buffer_ || length >= kOutputBufferSize) {
    if (!Flush() || !WriteOut(data, length)) return false;
  } else {
    if (length > kOutputBufferSize - buffered_ && !Flush()) return false;
    std::memcpy(buffer_.get() + buffered_, data, length);
    buffered_ += length;
  }
  offset_ += length;
  return true;
}

// Routes bytes to the staged body, the open codec stream or the output buffer, in that order. Only
// the last moves offset_ here; compressed bodies count once their deflated size is known. A record
// must therefore be finished before the next begins, or the new header would land in the old body.
BOOL CRecordWriter::StreamWrite(const void* data, DWORD length) {
  if (failed_) return FALSE;
  if (length == 0) return TRUE;
  if (staging_) return StageBody(data, length);
  if (compressor_ != nullptr) {
    const int taken = wgzWrite(compressor_, data, length);
    if (taken <= 0 || static_cast<DWORD>(taken) != length) return Fail();
    return TRUE;
  }
  return Append(data, length) ? TRUE : FALSE;
}

BOOL CRecordWriter::StreamWriteBuffered(const void* data, DWORD length) {
  if (failed_) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  while (length > 0) {
    const DWORD piece = std::min(length, kScratchSize);
    if (!StreamWrite(bytes, piece)) return FALSE;
    bytes += piece;
    length -= piece;
  }
  return TRUE;
}

BOOL CRecordWriter::StreamWriteData(const void* data, DWORD length, bool driversOwn) {
  return driversOwn ? StreamWrite(data, length) : StreamWriteBuffered(data, length);
}

BOOL CRecordWriter::StreamWriteByte(BYTE value) { return StreamWrite(&value, 1); }

BOOL CRecordWriter::StreamWriteWord(WORD value) {
  BYTE bytes[2];
  StoreLittleEndian16(bytes, value);
  return StreamWrite(bytes, sizeof bytes);
}

BOOL CRecordWriter::StreamWriteDword(DWORD value) {
  BYTE bytes[4];
  StoreLittleEndian32(bytes, value);
  return StreamWrite(bytes, sizeof bytes);
}

// Each coordinate keeps its low 16 bits, x first: (-1, 258) is written as FF FF 02 01.
BOOL CRecordWriter::StreamWritePoint(LONG x, LONG y) {
  BYTE bytes[4];
  StoreLittleEndian16(bytes, static_cast<WORD>(x));
  StoreLittleEndian16(bytes + 2, static_cast<WORD>(y));
  return StreamWrite(bytes, sizeof bytes);
}

// Must run before the header is written, while offset_ still points at the record's opcode byte.
void CRecordWriter::NoteRecord(BYTE opcode, DWORD declaredSize, BYTE codec) {
  last_.opcode = opcode;
  last_.declaredSize = declaredSize;
  last_.offset = offset_;
  last_.codec = codec;
  ++last_.count;
}

BOOL CRecordWriter::RecordBegin(BYTE opcode, DWORD size, bool noCompression) {
  if (failed_) return FALSE;
  statistics_.largestRecord = std::max(statistics_.largestRecord, size);
  // In this branch the declared size only decides that the body is compressed; the sizes written
  // later come from the bytes actually streamed.
  if (size > kMaxShortLength && !noCompression && compression_) {
    DWORD sizeOffset = 0;
    if (!RecordBeginCompressed(opcode, kCompressedCodec, &sizeOffset)) return FALSE;
    if (!staged_) {
      // Room for the worst case of a full staging buffer, allocated with it on the first
      // compressed record and then reused.
      deflatedCapacity_ = deflater_.Bound(kWgzRawDeflate, kWgzBufferSize);
      staged_ = MakeDriverBuffer<BYTE>(kWgzBufferSize);
      stagedCapacity_ = kWgzBufferSize;
      deflated_ = deflatedCapacity_ != 0 ? MakeDriverBuffer<BYTE>(deflatedCapacity_) : DriverBuffer<BYTE>();
      if (!staged_ || !deflated_) {
        // Only staged_ is tested above, so it is released when either allocation failed; a later
        // attempt then allocates both again.
        staged_.reset();
        return Fail();
      }
    }
    compressorSizeOffset_ = sizeOffset;
    // Switched on only after the header went out, otherwise StreamWrite would put the header into
    // the staged body.
    staging_ = true;
    stagedLength_ = 0;
    return TRUE;
  }
  NoteRecord(opcode, size, kCodecStored);
  BYTE header[kMaxRecordHeaderSize];
  header[0] = opcode;
  DWORD headerSize = 0;
  // The smallest header that holds the size is chosen. A size of 300 gives the opcode,
  // kSizeCodeWord, 2C 01; a size of 70000 gives the opcode, kSizeCodeDword, kCodecStored, 70 11 01
  // 00.
  if (size <= kMaxShortLength) {
    header[1] = static_cast<BYTE>(size);
    headerSize = 2;
  } else if (size <= 0xFFFF) {
    header[1] = kSizeCodeWord;
    StoreLittleEndian16(header + 2, static_cast<WORD>(size));
    headerSize = 4;
  } else {
    header[1] = kSizeCodeDword;
    header[2] = kCodecStored;
    StoreLittleEndian32(header + 3, size);
    headerSize = 7;
  }
  return StreamWrite(header, headerSize);
}

BOOL CRecordWriter::RecordBeginCompressed(BYTE opcode, BYTE codec, DWORD* sizeOffset) {
  if (failed_) return FALSE;
  NoteRecord(opcode, 0, codec);
  BYTE header[kMaxRecordHeaderSize] = {opcode, kSizeCodeDword, codec};
  // Opcode, size code and codec take three bytes, and the size follows as a zero DWORD to be
  // patched. Codecs other than stored have a second DWORD for the length before compression. The
  // size's offset is taken before the write moves offset_.
  const DWORD headerSize = codec == kCodecStored ? 7 : 11;
  *sizeOffset = offset_ + 3;
  return StreamWrite(header, headerSize);
}

bool CRecordWriter::GrowStaging(DWORD length) {
  // Keeps the total within 32 bits, which also guarantees that the doubling ends. With capacity
  // 1000, 900 bytes staged and 1500 more to come, it goes through 2000 to 4000.
  if (length > 0xFFFFFFFFu - stagedLength_) return false;
  DWORD capacity = stagedCapacity_;
  while (capacity - stagedLength_ < length) capacity = capacity > 0x7FFFFFFF ? 0xFFFFFFFF : capacity * 2;
  const DWORD bound = deflater_.Bound(kWgzRawDeflate, capacity);
  DriverBuffer<BYTE> staged = MakeDriverBuffer<BYTE>(capacity);
  DriverBuffer<BYTE> deflated = bound != 0 ? MakeDriverBuffer<BYTE>(bound) : DriverBuffer<BYTE>();
  // The old buffers are replaced only when both new ones exist. Just the staged bytes are copied,
  // as the deflate buffer holds nothing before the finish.
  if (!staged || !deflated) return false;
  std::memcpy(staged.get(), staged_.get(), stagedLength_);
  staged_ = std::move(staged);
  deflated_ = std::move(deflated);
  stagedCapacity_ = capacity;
  deflatedCapacity_ = bound;
  return true;
}

BOOL CRecordWriter::StageBody(const void* data, DWORD length) {
  // Into a printer no deflate stream can follow the buffer: the body grows.
  if (printer_ != nullptr && length > stagedCapacity_ - stagedLength_ && !GrowStaging(length)) return Fail();
  if (length <= stagedCapacity_ - stagedLength_) {
    std::memcpy(staged_.get() + stagedLength_, data, length);
    stagedLength_ += length;
    return TRUE;
  }
  // Reached for files only: the staged part goes into a codec stream, and this piece and later
  // ones follow it there.
  if (!SpillStagedBody()) return FALSE;
  return StreamWrite(data, length);
}

BOOL CRecordWriter::SpillStagedBody() {
  // Cleared first, so that the StreamWrite at the end feeds the codec stream instead of staging
  // the same bytes again.
  staging_ = false;
  // The codec's stream writes into the file itself, behind what is buffered.
  if (!Flush()) return FALSE;
  compressor_ = wgzOpenWrite(file_->GetHandle(), kWgzRawDeflate);
  if (compressor_ == nullptr) return Fail();
  return StreamWrite(staged_.get(), stagedLength_);
}

BOOL CRecordWriter::FinishStagedBody() {
  staging_ = false;
  DWORD out = 0;
  CBufferDeflater& deflater = stagedLength_ < kSmallBody ? smallDeflater_ : deflater_;
  if (!deflater.Deflate(kWgzRawDeflate, staged_.get(), stagedLength_, deflated_.get(), deflatedCapacity_, &out))
    return Fail();
  // The header was appended last, so it is still in the buffer.
  return PatchDword(compressorSizeOffset_, out) && PatchDword(compressorSizeOffset_ + 4, stagedLength_) &&
         Append(deflated_.get(), out);
}

BOOL CRecordWriter::RecordFinish() {
  if (staging_) return failed_ ? Fail() : FinishStagedBody();
  if (compressor_ == nullptr) return failed_ ? FALSE : TRUE;
  DWORD in = 0, out = 0;
  const int status = wgzClose(compressor_, &in, &out);
  // Forgotten whatever the close returned, so that DropCompressor does not close it again.
  compressor_ = nullptr;
  if (status != 0 || failed_) return Fail();
  if (out > 0xFFFFFFFFu - offset_) return Fail();
  // The codec wrote past Append, so the offset is advanced here. With the header at 1000 the body
  // starts at 1011; 500 deflated bytes move the offset to 1511, and the sizes are patched at 1003
  // and 1007.
  offset_ += out;
  return PatchDword(compressorSizeOffset_, out) && PatchDword(compressorSizeOffset_ + 4, in);
}

BOOL CRecordWriter::RecordWrite(BYTE opcode, DWORD size, const void* body) {
  // A short record that fits in the buffer goes in with one copy; it is
  // what RecordBegin, StreamWrite and RecordFinish would make of it.
  if (size <= kMaxShortLength && buffer_ && !failed_ && compressor_ == nullptr && !staging_ &&
      size + 2 <= kOutputBufferSize - buffered_ && size + 2 <= 0xFFFFFFFFu - offset_) {
    statistics_.largestRecord = std::max(statistics_.largestRecord, size);
    NoteRecord(opcode, size, kCodecStored);
    BYTE* out = buffer_.get() + buffered_;
    out[0] = opcode;
    out[1] = static_cast<BYTE>(size);
    if (size != 0) std::memcpy(out + 2, body, size);
    buffered_ += size + 2;
    offset_ += size + 2;
    return TRUE;
  }
  // Also takes short records that find the buffer too full, where Append flushes, and calls after
  // a failure, which RecordBegin refuses.
  return RecordBegin(opcode, size, false) && StreamWrite(body, size) && RecordFinish();
}

BOOL CRecordWriter::WriteStringRecord(BYTE opcode, LPCWSTR text) {
  // Null is written like an empty text, a body of just the two-byte terminator; "ab" makes (2 + 1)
  // * 2 = 6 bytes.
  if (text == nullptr) text = u"";
  // The body is the text with its terminating zero, as the host (little-endian) holds it.
  const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR);
  if (bytes > 0xFFFFFFFFu) return Fail();
  return RecordWrite(opcode, static_cast<DWORD>(bytes), text);
}

BOOL CRecordWriter::WriteStringRecordAnsi(BYTE opcode, LPCSTR text) {
  std::string_view view(text != nullptr ? text : "");
  // The limit counts bytes of the ANSI text, before the conversion.
  if (view.size() > static_cast<size_t>(kMaxAnsiRecordText)) view = view.substr(0, kMaxAnsiRecordText);
  const std::u16string wide = platform::Utf16FromAnsi(view);
  return WriteStringRecord(opcode, wide.c_str());
}

BOOL CRecordWriter::QueueFixup(DWORD streamOffset, DWORD value) {
  if (failed_) return FALSE;
  try {
    fixups_.emplace_back(streamOffset, value);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Fail();
  }
  return TRUE;
}

BOOL CRecordWriter::WriteFixupLists() {
  // Taken out of the member first, so the queue is empty afterwards even when a write fails.
  FixupList pairs = std::move(fixups_);
  fixups_.clear();
  BYTE body[kFixupsPerList * 8];
  for (size_t first = 0; first < pairs.size(); first += kFixupsPerList) {
    const size_t count = std::min<size_t>(kFixupsPerList, pairs.size() - first);
    for (size_t i = 0; i < count; ++i) {
      StoreLittleEndian32(body + 8 * i, pairs[first + i].first);
      StoreLittleEndian32(body + 8 * i + 4, pairs[first + i].second);
    }
    // Stored without compression: a compressed list would need its own sizes patched, and for a
    // printer that would queue new fixups while the queue is being written.
    if (!RecordBegin(OpFixups, static_cast<DWORD>(count * 8), true) ||
        !StreamWrite(body, static_cast<DWORD>(count * 8)) || !RecordFinish()) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CRecordWriter::PatchDword(DWORD streamOffset, DWORD value) {
  // Applies even while the bytes are still in the buffer: for a printer each patch becomes a
  // fixup.
  if (printer_ != nullptr) return QueueFixup(streamOffset, value);
  if (file_ == nullptr || failed_) return Fail();
  const DWORD bufferStart = offset_ - buffered_;
  // All four bytes must lie in the buffer. At offset 1000 with 200 bytes buffered it starts at
  // 800, so 996 is the last place that fits. Testing for 4 buffered bytes first keeps the
  // subtraction from wrapping.
  if (buffered_ >= 4 && streamOffset >= bufferStart && streamOffset - bufferStart <= buffered_ - 4) {
    StoreLittleEndian32(buffer_.get() + (streamOffset - bufferStart), value);
    return TRUE;
  }
  // Behind the buffer: the bytes are in the file, whose end the buffer follows.
  if (streamOffset < base_ || streamOffset - base_ > 0x7FFFFFFF) return Fail();
  if (!file_->PushPos()) return Fail();
  const bool written = file_->Seek(static_cast<LONG>(streamOffset - base_), FILE_BEGIN) && file_->WriteDword(value);
  // Done even after a failed write, because the next flush continues at the saved position.
  const bool restored = file_->PopPos();
  return written && restored ? TRUE : Fail();
}

BOOL CRecordWriter::WriteVersionRecord() {
  BYTE body[6];
  StoreLittleEndian32(body, printer_ != nullptr ? kPrinterVersionWord : kVersionWord);
  StoreLittleEndian16(body + 4, kCurrentDriverVersion);
  return RecordWrite(OpVersion, sizeof body, body);
}

BOOL CRecordWriter::WriteToc(const TocHeader& header, const CPageList& pages) {
  const DWORD count = pages.Count();
  TocHeader head = header;
  head.pageCount = count;
  // Read before RecordBegin moves the offset. The flag is set only while the stream is below the
  // limit up to which MakeObjectId derives ids from offsets.
  head.flags = statistics_.tocFlags | (offset_ < kObjectOffsetLimit ? kTocIdsAreOffsets : 0);
  // Computed in 64 bits so that a large page count is refused instead of wrapping to a small size.
  // It has to equal the header plus the entries ForEachNode passes on.
  const uint64_t size = sizeof(TocHeader) + uint64_t{count} * sizeof(TocPageEntry);
  if (size > 0xFFFFFFFFu) return Fail();
  if (!RecordBegin(OpToc, static_cast<DWORD>(size), false) || !StreamWrite(&head, sizeof head)) return FALSE;
  const bool entries = pages.ForEachNode([this](const TocPageEntry* first, DWORD used) {
    return StreamWrite(first, used * static_cast<DWORD>(sizeof(TocPageEntry))) != FALSE;
  });
  return entries && RecordFinish();
}
