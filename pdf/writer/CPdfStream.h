// CPdfStream: writes the stream objects of the PDF writer (page contents,
// font files, images): the filter and length entries of the dictionary,
// then, at the end of the stream, compression and encryption of the data in
// place and the length as an indirect object.
//
// One stream per file of a CPdfFile (its output and its temporary image
// file); the writer binds it and owns both. Stream data is written to the
// file by the caller (or by Write and EncodeData) and read back at the end.
// A stream is compressed exactly once: data compressed by EncodeData is
// "already encoded" and is neither compressed again nor cut at its line
// ends; data written by the caller is compressed by End when the filter
// list names FlateDecode. Compressed or encrypted data keeps every byte in
// its length; data stored as first written does not count its trailing CR
// and LF bytes.
//
// The stream owns its deflaters. Blocks of up to kLargestWholeDeflate bytes
// are deflated whole in memory (CBlockDeflater: libdeflate at its default
// level, whose output is smaller than zlib's at its default level for page
// contents and font files, in about two thirds of zlib's time, and zlib's
// output where shorter for short blocks). Larger blocks stream through zlib
// into the file, so that no second copy of them is held. The stream keeps a
// buffer for blocks of up to 64 KB and the deflaters' state.
//
// A page's content stream may also end in two steps, so that its data is
// deflated elsewhere (CContentDeflater) while the writer goes on:
// HandOverData takes the data out of the file, and WriteHandedEnd later
// writes the deflated data and everything End would have written after it.
//
// Every operation returns non-zero for success and 0 for failure; the
// failing file operation has been reported. One thread at a time.
#pragma once

#include "codec/ZlibCodec.h"
#include "pdf/writer/CBlockDeflater.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "support/system/CGlobalBuffer.h"

class CBufferedFile;
class CContentDeflater;
class CPdfFile;

class CPdfStream {
 public:
  // The characters per line of ASCII85 data.
  static constexpr int kAscii85LineLength = 70;
  // Blocks up to this size (the file's write buffer) are deflated into the
  // kept buffer; larger ones into a buffer of their own.
  static constexpr DWORD kLargestMemoryDeflate = 64 * 1024;
  // Blocks shorter than this are deflated by zlib too.
  static constexpr DWORD kShortBlock = CBlockDeflater::kShortBlock;
  // Blocks longer than this stream through zlib into the file.
  static constexpr DWORD kLargestWholeDeflate = 16 * 1024 * 1024;
  // libdeflate's level for the blocks deflated whole.
  static constexpr int kDeflateLevel = CBlockDeflater::kLevel;

  CPdfStream() = default;
  CPdfStream(const CPdfStream&) = delete;
  CPdfStream& operator=(const CPdfStream&) = delete;

  void Bind(CPdfFile* writer, CBufferedFile* file);

  // After the caller has begun the object (and, without `dictionary`,
  // written "<<\n" and its own entries): "<<\n" with `dictionary`, the
  // /Filter entry of `filters` ("/FlateDecode", "/ASCII85Decode
  // /FlateDecode", null or empty for none), "/Length n 0 R", "/Length1 n 0
  // R" when `length1Object` > 0, ">>\n" and "stream\r\n".
  [[nodiscard]] int Begin(bool dictionary, int lengthObject, int length1Object, LPCSTR filters);
  // Ends the stream: compresses the data the caller wrote when the filters
  // ask for it, encrypts it with RC4 under `key` (null: no encryption),
  // writes "endstream", "endobj", the length object and, when there is
  // one, the Length1 object with `length1`, and cuts the file behind them.
  [[nodiscard]] int End(DWORD length1, const BYTE* key, int keyLength);
  // A whole stream from one block: Begin, EncodeData, End with the block's
  // size as the Length1 value.
  [[nodiscard]] int Write(const void* data, DWORD size, bool dictionary, int lengthObject, int length1Object,
                          LPCSTR filters, const BYTE* key, int keyLength);
  // The stream's data length so far, as End would count it.
  int GetDataLength(DWORD* length);
  // Writes a block at the current position: deflated (zlib framing) when
  // `filters` names FlateDecode, then in ASCII85 when it also names
  // ASCII85Decode; ASCII85 alone writes the block in ASCII85; any other
  // list writes it unchanged. After compressing, the stream counts as
  // already encoded.
  int EncodeData(const void* data, DWORD size, LPCSTR filters);

  // The first step of ending a stream whose filters are "/FlateDecode"
  // alone: hands its data (as End would count it) to `deflater` and cuts
  // the file where the data began. 0 without a failure (*handed false)
  // when there is nothing to hand over: no data, more than
  // kLargestWholeDeflate bytes, other filters, or data already encoded;
  // End then ends the stream as usual.
  int HandOverData(CContentDeflater& deflater, bool* handed);
  // The second step, with the file positioned where the data began: writes
  // the `size` deflated bytes (encrypted with RC4 under `key` when it is not
  // null), "endstream", "endobj" and the length object `lengthObject`. The
  // stream may have begun another stream in between.
  [[nodiscard]] int WriteHandedEnd(int lengthObject, const BYTE* data, DWORD size, const BYTE* key, int keyLength);
  // Moves the open stream's start by `shift` bytes, after the bytes in
  // front of it were written somewhere else first.
  void Relocate(DWORD shift) { dataStart_ += shift; }

 private:
  int FindDataEnd(DWORD* end);
  int CompressStoredData(DWORD length);
  int EncryptStoredData(DWORD length, const BYTE* key, int keyLength);
  // The `length` bytes of data from the start of the stream, with the file
  // positioned back at that start.
  int ReadStoredData(CGlobalBuffer& block, DWORD length);
  int Deflate(const void* data, DWORD size, bool ascii85);
  int DeflateThroughFile(const void* data, DWORD size, bool ascii85);
  int WriteLengthObject(int number, DWORD value);

  CPdfFile* writer_ = nullptr;
  CBufferedFile* file_ = nullptr;
  int lengthObject_ = 0;
  int length1Object_ = 0;
  DWORD dataStart_ = 0;
  CStringA filters_;
  bool encoded_ = false;
  // The deflated data of blocks up to kLargestMemoryDeflate bytes; kept
  // from one stream to the next.
  CGlobalBuffer deflated_;
  CBlockDeflater deflater_;
  // For the blocks that stream through the file.
  ZlibCodec zlib_;
};
