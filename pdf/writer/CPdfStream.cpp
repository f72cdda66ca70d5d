// Stream objects of the PDF writer: dictionary entries, compression,
// encryption and lengths.
#include "pdf/writer/CPdfStream.h"

#include <cstring>

#include "pdf/writer/CBufferedFile.h"
#include "pdf/writer/CContentDeflater.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CRc4.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "support/base/text/TextUtilities.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/File.h"

namespace {

// Brackets stream data between its dictionary and its length objects, and rewrites it at the end
// where needed. Begin records where the data starts and which filters were announced; the data
// then comes from EncodeData or straight from the caller; End measures it, compresses it if it is
// not yet encoded, encrypts it and writes the length. dataStart_, filters_ and encoded_ carry that
// state, and the file must stand at the end of the data when End or HandOverData measures it.
// Compression comes before encryption, and both put their result at dataStart_.
constexpr DWORD kTailWindow = 256;
// Data found in the write buffer is no longer than kBufferSize, so this equality makes
// CompressStoredData deflate it in memory, into deflated_, before any of it is overwritten.
static_assert(CPdfStream::kLargestMemoryDeflate == CBufferedFile::kBufferSize);

bool Names(LPCSTR filters, LPCSTR name) { return filters && std::strstr(filters, name); }

}  // namespace

// Drops the state of any open stream but keeps the deflaters and their buffer for reuse.
void CPdfStream::Bind(CPdfFile* writer, CBufferedFile* file) {
  writer_ = writer;
  file_ = file;
  lengthObject_ = 0;
  length1Object_ = 0;
  dataStart_ = 0;
  filters_.Empty();
  encoded_ = false;
}

int CPdfStream::Begin(bool dictionary, int lengthObject, int length1Object, LPCSTR filters) {
  if (dictionary && !file_->WriteString("<<\n")) return 0;
  filters_.Empty();
  encoded_ = false;
  if (filters && *filters) {
    // Two names, as in "/ASCII85Decode /FlateDecode", count two slashes and need the array
    // brackets; one name is written bare.
    const int names = CountChar(filters, static_cast<int>(std::strlen(filters)), '/', FALSE);
    if (!file_->Printf(names > 1 ? "/Filter [%s]\n" : "/Filter %s\n", filters)) return 0;
    filters_ = filters;
  }
  // The length is not known until End, so the dictionary refers to an object written after the
  // stream.
  if (!file_->Printf("/Length %d 0 R\n", lengthObject)) return 0;
  if (length1Object > 0 && !file_->Printf("/Length1 %d 0 R\n", length1Object)) return 0;
  if (!file_->WriteString(">>\nstream\r\n")) return 0;
  dataStart_ = file_->GetPosition();
  lengthObject_ = lengthObject;
  length1Object_ = length1Object;
  return 1;
}

// Data as first written ends before its trailing line ends; encoded data
// ends where it ends.
int CPdfStream::FindDataEnd(DWORD* end) {
  const DWORD position = file_->GetPosition();
  *end = position;
  if (encoded_) return 1;
  if (const BYTE* data = file_->GetBuffered(dataStart_, position - dataStart_)) {
    while (*end > dataStart_ && (data[*end - 1 - dataStart_] == '\r' || data[*end - 1 - dataStart_] == '\n')) --*end;
    return 1;
  }
  BYTE tail[kTailWindow];
  // Walks back window by window. With 300 bytes of which the last 260 are line ends, the first
  // window of 256 is dropped whole, leaving 44; the second keeps 40 of those and ends the loop.
  while (*end > dataStart_) {
    const DWORD count = *end - dataStart_ < kTailWindow ? *end - dataStart_ : kTailWindow;
    if (!file_->Seek(static_cast<LONG>(*end - count), FILE_BEGIN) || !file_->Read(tail, count)) return 0;
    DWORD kept = count;
    while (kept > 0 && (tail[kept - 1] == '\r' || tail[kept - 1] == '\n')) --kept;
    *end -= count - kept;
    if (kept > 0) break;
  }
  // GetDataLength may be asked in mid-stream, so the caller must be able to go on writing at the
  // old position.
  return file_->Seek(static_cast<LONG>(position), FILE_BEGIN) ? 1 : 0;
}

int CPdfStream::GetDataLength(DWORD* length) {
  DWORD end = 0;
  if (!FindDataEnd(&end)) return 0;
  *length = end - dataStart_;
  return 1;
}

int CPdfStream::Deflate(const void* data, DWORD size, bool ascii85) {
  if (size > kLargestWholeDeflate) return DeflateThroughFile(data, size, ascii85);
  // Page contents go out through the file's buffer with the rest of the
  // page, deflated in the kept buffer: no write of their own, no temporary
  // file. Larger blocks (fonts, images) get a buffer for the call.
  CGlobalBuffer temporary;
  CGlobalBuffer& out = size <= kLargestMemoryDeflate ? deflated_ : temporary;
  const DWORD bound = deflater_.Bound(size);
  if (bound == 0) {
    ShowInternalError("CPdfStream::EncodeData: no deflate state");
    return 0;
  }
  if (!out.Alloc(bound, GMEM_MOVEABLE, 0)) return 0;
  DWORD compressed = 0;
  if (!deflater_.Deflate(data, size, out.GetData(), bound, &compressed)) {
    ShowInternalError("CPdfStream::EncodeData: deflating failed");
    return 0;
  }
  // The data may lie in the file's buffer where the output goes; it has
  // been read by now.
  const bool written = ascii85 ? file_->WriteAscii85(out.GetData(), compressed, kAscii85LineLength)
                               : file_->Write(out.GetData(), compressed);
  return written ? 1 : 0;
}

int CPdfStream::DeflateThroughFile(const void* data, DWORD size, bool ascii85) {
  DWORD compressed = 0;
  if (!ascii85) {
    // Deflated straight into the stream: the data is already in memory,
    // so overwriting its first copy in the file is safe.
    HANDLE target = file_->GetFlushedHandle();
    if (!target) return 0;
    if (!zlib_.CompressMemory(data, size, target, &compressed)) {
      (void)file_->Seek(0, FILE_CURRENT);  // resynchronises after the failure, which was reported
      return 0;
    }
    // zlib_ wrote through the raw handle, so the file object has to be told how far the position
    // moved.
    file_->AdvanceAfterWrite(compressed);
    return 1;
  }
  // WriteAscii85 needs the deflated bytes in memory, so they pass through a temporary file, which
  // is deleted whether or not the steps before succeeded.
  File temp;
  if (!temp.Create(nullptr)) return 0;
  CGlobalBuffer block;
  bool written = zlib_.CompressMemory(data, size, temp.GetHandle(), &compressed) &&
                 (compressed == 0 || block.Alloc(compressed, GMEM_MOVEABLE, 0)) && temp.Seek(0, FILE_BEGIN) &&
                 temp.Read(block.GetData(), compressed);
  (void)temp.CloseAndDelete(true);
  written = written && file_->WriteAscii85(block.GetData(), compressed, kAscii85LineLength);
  return written ? 1 : 0;
}

int CPdfStream::EncodeData(const void* data, DWORD size, LPCSTR filters) {
  const bool ascii85 = Names(filters, "ASCII85Decode");
  if (Names(filters, "FlateDecode")) {
    if (!Deflate(data, size, ascii85)) return 0;
    filters_.Empty();
    // Makes End keep every byte: deflated data may end in 0x0D or 0x0A, which FindDataEnd would
    // otherwise cut off.
    encoded_ = true;
    return 1;
  }
  if (ascii85) return file_->WriteAscii85(data, size, kAscii85LineLength) ? 1 : 0;
  return file_->Write(data, size) ? 1 : 0;
}

int CPdfStream::CompressStoredData(DWORD length) {
  // EncodeData empties filters_, so it gets the list from a copy.
  const CStringA filters = filters_;
  // Data still in the write buffer never reaches the file uncompressed.
  if (const BYTE* data = file_->GetBuffered(dataStart_, length)) {
    file_->DropBuffered(dataStart_);
    return EncodeData(data, length, filters);
  }
  CGlobalBuffer block;
  if (!ReadStoredData(block, length)) return 0;
  return EncodeData(block.GetData(), length, filters);
}

int CPdfStream::EncryptStoredData(DWORD length, const BYTE* key, int keyLength) {
  CGlobalBuffer block;
  if (!ReadStoredData(block, length)) return 0;
  CRc4 cipher(key, keyLength);
  // RC4 keeps the length, so the block is encrypted in place and written exactly over the
  // unencrypted data.
  cipher.Process(block.GetData(), length, block.GetData());
  return file_->Write(block.GetData(), length) ? 1 : 0;
}

int CPdfStream::ReadStoredData(CGlobalBuffer& block, DWORD length) {
  if (!block.Alloc(length, GMEM_MOVEABLE, 0)) return 0;
  if (!file_->Seek(static_cast<LONG>(dataStart_), FILE_BEGIN) || !file_->Read(block.GetData(), length)) return 0;
  return file_->Seek(static_cast<LONG>(dataStart_), FILE_BEGIN) ? 1 : 0;
}

int CPdfStream::WriteLengthObject(int number, DWORD value) {
  if (writer_->BeginObjectIn(*file_, number) < 0) return 0;
  return file_->Printf("%u\nendobj\n", value) ? 1 : 0;
}

int CPdfStream::End(DWORD length1, const BYTE* key, int keyLength) {
  DWORD end = 0;
  if (!FindDataEnd(&end)) return 0;
  DWORD length = end - dataStart_;
  bool rewritten = false;
  if (length != 0 && !encoded_ && Names(filters_, "FlateDecode")) {
    if (!CompressStoredData(length)) return 0;
    // Encryption and the length object must use the encoded size, not the size first measured.
    length = file_->GetPosition() - dataStart_;
    rewritten = true;
  }
  if (length != 0 && key && keyLength > 0) {
    if (!EncryptStoredData(length, key, keyLength)) return 0;
    rewritten = true;
  }
  // Take the five bytes "q", LF, "Q", CR, LF, whose length is 3. Stored unchanged, the position is
  // 5 bytes on and the CR LF serves as the line end; encrypted, the file stands 3 bytes on and a
  // line end is added below.
  if (rewritten && file_->GetPosition() != dataStart_ + length &&
      !file_->Seek(static_cast<LONG>(dataStart_ + length), FILE_BEGIN))
    return 0;
  // Data that ends at its last byte still needs the line end that comes
  // before "endstream"; it is not part of the data.
  if (length != 0 && file_->GetPosition() == dataStart_ + length && !file_->WriteString("\n")) return 0;
  if (!file_->WriteString("endstream\nendobj\n")) return 0;
  if (!WriteLengthObject(lengthObject_, length)) return 0;
  if (length1Object_ > 0 && !WriteLengthObject(length1Object_, length1)) return 0;
  encoded_ = false;
  filters_.Empty();
  // The rewritten data may be shorter than the first copy, whose remaining bytes would otherwise
  // stay behind the last object.
  return file_->SetEnd() ? 1 : 0;
}

int CPdfStream::HandOverData(CContentDeflater& deflater, bool* handed) {
  *handed = false;
  // The exact comparison turns away filter chains, since WriteHandedEnd writes the deflated bytes
  // without ASCII85.
  if (encoded_ || filters_ != "/FlateDecode") return 1;
  DWORD end = 0;
  if (!FindDataEnd(&end)) return 0;
  const DWORD length = end - dataStart_;
  if (length == 0 || length > kLargestWholeDeflate) return 1;
  if (const BYTE* data = file_->GetBuffered(dataStart_, length)) {
    // Start comes before DropBuffered, so that a refusal leaves the stream as it was for End to
    // finish.
    if (!deflater.Start(data, length)) return 1;
    file_->DropBuffered(dataStart_);
  } else {
    const DWORD position = file_->GetPosition();
    CGlobalBuffer block;
    if (!ReadStoredData(block, length)) return 0;
    // ReadStoredData left the file at the start of the data; without going back, End would measure
    // a length of 0.
    if (!deflater.Start(block.GetData(), length)) return file_->Seek(static_cast<LONG>(position), FILE_BEGIN) ? 1 : 0;
    if (!file_->SetEnd()) return 0;
  }
  *handed = true;
  encoded_ = false;
  filters_.Empty();
  return 1;
}

// The length object comes as an argument because lengthObject_ may by now belong to a later
// stream. Unlike End, this neither trims the data nor cuts the file, and it writes no Length1
// object.
int CPdfStream::WriteHandedEnd(int lengthObject, const BYTE* data, DWORD size, const BYTE* key, int keyLength) {
  bool written = false;
  if (key && keyLength > 0) {
    CGlobalBuffer block;
    if (!block.Alloc(size, GMEM_MOVEABLE, 0)) return 0;
    CRc4 cipher(key, keyLength);
    cipher.Process(data, size, block.GetData());
    written = file_->Write(block.GetData(), size);
  } else {
    written = file_->Write(data, size);
  }
  // As End: deflated data ends at its last byte and needs the line end
  // before "endstream".
  if (!written || !file_->WriteString("\nendstream\nendobj\n")) return 0;
  return WriteLengthObject(lengthObject, size);
}

int CPdfStream::Write(const void* data, DWORD size, bool dictionary, int lengthObject, int length1Object,
                      LPCSTR filters, const BYTE* key, int keyLength) {
  if (!Begin(dictionary, lengthObject, length1Object, filters)) return 0;
  if (size != 0 && !EncodeData(data, size, filters)) return 0;
  return End(size, key, keyLength);
}
