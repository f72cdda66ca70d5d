// CVqFile: an open spool file. It opens and validates the file, reads the
// trailer and the TOC, reads records into its record buffer (inflating
// compressed bodies through the codec registry), answers questions about the
// document and its pages, edits the page list and rewrites the trailer, and
// reports every failure through one virtual operation, ReportError.
//
// It is also the base of the page player: CVqPlayer derives from it and adds
// nothing, and the back ends (the GDI renderer, the PDF converter) derive
// from CVqPlayer. The virtual operations declared here are those of the
// player interface that the file object itself needs (document records,
// page start and end, trailer end, the record filter, AttachToc), in the
// interface's order; the drawing, object, state and text operations belong
// to the player and are added with it. PlayRecords is the playback loop;
// records whose operation the object does not have yet are not skipped:
// playing one is reported (code 7) and fails.
//
// Ownership: the object owns the file handle (closed by Close, unless
// handed out by DetachFileHandle), the TOC, the record buffer, the
// application data, the read-ahead buffer, the reference DC and the list of
// temporary fonts. Strings are 8-bit, in the ANSI code page.
//
// Failures are reported where they happen, through ReportError (codes 1 to
// 7, see ReportError) or the error reporter (message 10021 for a file that
// does not open), and returned as 0; callers do not report again. The
// object has no lock: one thread at a time.
//
// File position. The object keeps its own position and reads ahead
// (kReadAheadSize bytes), so that reading a record costs no system call in
// the common case. The handle's file pointer is set to the object's
// position where code goes on reading through the handle: after Seek, Read
// and Write, after a record read that leaves part of its body unread (the
// JPEG decoder reads the stream from there), and before a record hook runs;
// the position is taken back from the handle after the hook, which may move
// it. Elsewhere the pointer is wherever the read-ahead left it: code that
// reads through the handle seeks first. What is cached is not re-read:
// bytes another writer changes in place after this object read them are not
// seen (only a trailer rewrite changes bytes in place, and this object
// reads its trailer when it opens).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/mfc/cstringarray.h"
#include "reader/RecordDescriptor.h"
#include "reader/SpoolFormat.h"
#include "support/CGlobalBuffer.h"
#include "support/Xdm.h"

class CRecordInflater;
class CRecordStream;

// The read modes of ReadRecordHeader.
enum RecordReadMode {
  ReadHeaderOnly = 0,
  ReadWholeRecord = 1,
  // As ReadWholeRecord, except that a stored OpDib whose bits are RLE stops
  // before its bits and a stored OpJpeg after its 17-byte placement, so
  // that the image code reads the rest from the file.
  ReadForPlaying = 2,
};

// The modes of PlayRecords.
enum PlayMode {
  PlayModePrologue = 0,  // from offset 4 up to StartDoc, with its result
  PlayModeObjects = 1,   // the object pre-pass, from offset 4 to the end of the document
  PlayModePage = 2,      // one page, from its TOC offset to EndPage
  PlayModeAll = 3,       // from offset 4 to the end of the document
  PlayModeTrailer = 4,   // the trailer records (format 9 and later)
};

// What a record hook and FilterRecord return; any other value plays.
enum HookResult { HookStop = 0, HookPlay = 1, HookSkip = 2, HookReread = 3 };

// The document state that playback moves.
enum DocumentState { OutsideDocument = 0, InDocument = 1, InPage = 2 };

class CVqFile;
// A callback of slot 0 or 1 as stored; slot 0 is a RecordHook.
typedef void (*VqCallbackProc)();
typedef int (*RecordHook)(CVqFile* file, RecordDescriptor* record, DWORD user);

// Bytes kept after every body read, zeroed, so that a string that fills
// the body is still terminated (also a UTF-16 one of odd length).
constexpr DWORD kRecordSpare = 4;
constexpr DWORD kReadAheadSize = 32768;

class CVqFile {
 public:
  // Error codes of ReportError.
  static constexpr int kErrorAllocation = 1;
  static constexpr int kErrorPosition = 3;
  static constexpr int kErrorRead = 4;
  static constexpr int kErrorWrite = 5;
  static constexpr int kErrorFormat = 6;
  static constexpr int kErrorPlaying = 7;
  static constexpr int kSystemTextSize = 256;

  // `screenDc`: take the screen's DC as the reference DC for measuring text;
  // `trueType`: the player also reads the current font as TrueType data.
  CVqFile(BOOL screenDc, BOOL trueType);
  CVqFile(const CVqFile&) = delete;
  CVqFile& operator=(const CVqFile&) = delete;
  // Closes the file, releases the reference DC and removes the temporary
  // fonts still listed.
  virtual ~CVqFile();

  // --- Opening and closing -------------------------------------------------

  // Opens a spool file (or a collection: see CCollectionFile.h) and reads
  // its version, trailer and TOC; 1 or 0. A file of 0 bytes succeeds with
  // no file open. With `collectionCount`, a collection leaves the object
  // holding the collection's handle and *collectionCount its member count;
  // without it, member 0 is extracted to a temporary file that is opened
  // and deleted on close. A failed open closes the object, which deletes the
  // file when deleteOnClose was given.
  int Open(LPCSTR path, int readWrite, int deleteOnClose, DWORD* collectionCount);
  // Closes the handle (deleting the file in delete mode), frees the record
  // buffer and the TOC, and forgets the document.
  void Close();
  // Gives the open handle to the caller and closes the object without
  // closing the handle or deleting anything.
  HANDLE DetachFileHandle();
  // The open file's size; 0 with no file or on failure.
  DWORD GetFileSize();
  HANDLE GetFileHandle() const { return file_; }
  int GetReadWrite() const { return readWrite_; }
  // Only the flag: the file keeps the access it was opened with.
  void SetReadWrite(int readWrite) { readWrite_ = readWrite ? 1 : 0; }

  // --- Low-level file access (1, or 0 after a report) ------------------------

  // FILE_BEGIN, FILE_CURRENT or FILE_END; the distance is signed 32-bit, so
  // 0xFFFFFFFF from the beginning fails (code 3).
  int Seek(LONG distance, DWORD method);
  // *position = the current position - `subtract`.
  int Tell(DWORD* position, DWORD subtract);
  // Exactly `count` bytes, or code 4.
  int Read(void* buffer, DWORD count);
  // Exactly `count` bytes, or code 5.
  int Write(const void* buffer, DWORD count);
  int WriteByte(DWORD value);
  int WriteWord(DWORD value);
  int WriteDword(DWORD value);

  // --- Records ----------------------------------------------------------------

  // Reads the header at the current position and, by `mode`, the body into
  // the record buffer; leaves the file after what was read. A header whose
  // body runs past the end of the file fails (code 4) in every mode, before
  // any buffer is sized for it.
  int ReadRecordHeader(RecordDescriptor* record, int mode);
  // Reads the next `count` stored bytes of the body (a compressed body: all
  // of it, inflated, and only as a whole); 1 for a count of 0.
  int ReadRecordBody(RecordDescriptor* record, DWORD count);
  // Moves to the record's end when part of its body is unread.
  int SkipRecordRest(RecordDescriptor* record);
  // The record buffer with room for at least `size` bytes, or null after
  // reporting code 1 (the old buffer is kept). Contents are not carried over.
  BYTE* ReserveRecordBuffer(DWORD size);
  void FreeRecordBuffer();
  DWORD GetRecordBufferCapacity() const { return bufferCapacity_; }

  // --- Trailer and TOC --------------------------------------------------------

  // Reads the document trailer (both forms) and hands its records to their
  // handlers; 1 or 0 after a report.
  int ReadTrailer();
  // Hands a document-level record (OpToc, the string records, the
  // application data, the string table) to its handler; other opcodes
  // succeed without action. Application-data records too short for their
  // key (or for the 34 bytes of the older form) are dropped.
  int PlayDocumentRecord(RecordDescriptor* record);
  // Makes the native TOC from the record and hands it to AttachToc.
  int ReadToc(RecordDescriptor* record);

  // --- Playback ---------------------------------------------------------------

  // The playback loop (see PlayMode): reads each record, lets the record
  // hook or FilterRecord decide, and hands it to its operation. 1 with no
  // file open. A C++ exception thrown by an operation is reported (code 7).
  int PlayRecords(int mode, int page);
  // Slot 0 (a RecordHook) or 1 (the text hook): 1; other slots 0.
  int SetCallback(int index, VqCallbackProc function, DWORD user);
  void ClearCallback(int index);

  // --- Errors -------------------------------------------------------------------

  // GetSystemErrorText(GetLastError()).
  LPCSTR GetLastErrorText();
  // Empty for 0; otherwise " -- " and the system's text for the code, cut to
  // kSystemTextSize, without trailing line breaks and one final full stop.
  // The text lives in the object until the next call.
  LPCSTR GetSystemErrorText(DWORD code);

  // --- The document and its pages (neutral values with no TOC or a page out
  // of range; nothing is reported) -----------------------------------------------

  int GetNumPages(int all) const;
  void GetPageRect(int page, RECT* rect) const;   // untouched when out of range
  void GetPaperRect(int page, RECT* rect) const;  // (0, 0, width, length)
  void GetPageContent(int page, RECT* rect) const;
  int GetOrientation(int page) const;  // 1 when out of range
  int GetPageFlags(int page) const;
  void GetPaperSize(int page, short* paperId, int size[2]) const;  // id 1 and (0, 0) when out of range
  void GetDocContent(int index, RECT* rect) const;                 // 1 portrait, 2 landscape
  WORD GetResolution() const;
  BOOL IsBlankPage(int page) const;
  BOOL IsDeletedPage(int page) const;
  BOOL IsFileDeleted() const;
  DWORD GetNumEmbeddedFonts() const;
  BOOL IsUnicode() const { return unicode_; }
  DWORD GetFileVersion() const { return formatVersion_; }
  WORD GetDriverVersion() const { return driverVersion_; }
  LPCSTR GetJobName() const { return jobName_; }
  LPCSTR GetPrintToFile() const { return printToFile_; }
  LPCSTR GetComputerName() const { return computerName_; }
  LPCSTR GetFileName() const { return path_; }
  LPCSTR GetModuleName() const { return moduleName_; }
  LPCSTR GetOpaqueString() const { return opaqueString_; }
  // The TOC block (TocHeader and TocPageEntry records), owned by the object;
  // valid until the next TOC change or the close.
  TocHeader* GetToc() const { return toc_; }
  DWORD GetTocSizeInBytes() const { return tocSize_; }
  // The file offset of the first OpEmbFaceNames record, 0 when none.
  DWORD GetFaceNameOffset() const { return faceNameOffset_; }
  // The string of OpStringTable under `id`; empty when none.
  CStringA GetTableString(WORD id) const;
  // The page's paper as StartPage last set it: the entry's paper id and
  // orientation; a custom size in dots at the private Resolution, which is
  // the TOC's resolution, so that it reads as the page's device pixels.
  const XDM& GetPageDevMode() const { return pageDevMode_; }
  int GetDocumentState() const { return documentState_; }
  int GetPageCounter() const { return pageCounter_; }
  const TocPageEntry& GetCurrentPageEntry() const { return currentPage_; }

  // --- Page editing and the trailer rewrite ---------------------------------------

  int DeletePage(int page);
  int UndeletePage(int page);
  int DeleteAllPages();
  int UndeleteAllPages();
  // Inserts a blank page at `index` (beyond the end: appended).
  int InsertPage(int index);
  // Takes a copy of `toc` (which may be the object's own) as the TOC; the
  // new TOC, or null when it cannot be copied.
  TocHeader* SetToc(const TocHeader* toc);
  // Recounts the deleted pages (when `count`) and keeps TOC flag bit 1 in
  // step with the entries; rewrites when the flag changed on a read-write
  // object (while the object opens, the rewrite waits until the whole
  // trailer has been read). *rewritten tells whether it rewrote.
  int UpdateDeletedState(int count, int* rewritten);
  // Gives a blank entry the paper of its nearest page that is not deleted,
  // else of the default DEVMODE scaled to the TOC's resolution.
  void InitBlankPageEntry(TocHeader* toc, DWORD index) const;
  DWORD GetTocBlockSize(const TocHeader* toc) const;
  // Sets the job name (null: empty) and rewrites, whatever the read-write
  // flag says.
  int SetJobName(LPCSTR name);
  // The data stored under `key`; true when there is some.
  bool GetAppData(DWORD key, const BYTE** data, DWORD* size) const;
  // StoreAppData through the player interface, then a rewrite.
  int SetAppData(DWORD key, const BYTE* data, int size);
  // Writes the trailer again from the object's state: the TOC, the string
  // records, the application data, and every other record of the old
  // trailer (face-name lists, the string table) as it stood. The new
  // trailer starts where the old one started and the file ends after it.
  // A crash at any point leaves the old trailer or the new one: the new one
  // is written in full past the old before the file's last DWORD, which
  // finds it, is switched in one write; it is then copied down to where
  // the old one started, and cutting the file behind the copy switches
  // again. A file whose last DWORD marks a failed writing is never
  // rewritten (0 without a report); files of format version below 5 are
  // refused (code 6): their TOC layout cannot hold the page flags.
  int RewriteTrailer();
  // The record writers: at the current position of the file, or into the
  // trailer being built during a rewrite.
  int WriteRecordHeader(BYTE opcode, DWORD length);
  int WriteRecord(BYTE opcode, DWORD length, const void* data);
  // A string record in the file's string encoding: the text and its
  // terminator, converted with the ANSI code page when the encodings differ.
  int WriteOpcodeSz(BYTE opcode, LPCSTR text);
  int WriteOpcodeSz(BYTE opcode, LPCWSTR text);
  // The same bytes without a record header.
  int WriteOpcodeSz(LPCSTR text);
  int WriteOpcodeSz(LPCWSTR text);

  // --- Pictures -----------------------------------------------------------------

  // Expands the RLE bits of the OpDib last read (with ReadForPlaying, the
  // file at its first bits byte), reading no further than its record, into
  // the record buffer after the header and colour table at `bitmapInfo`;
  // clears biCompression and biSizeImage. Writes only inside the bitmap's
  // stride x height bytes (see CVqFileRle.cpp for what is refused).
  int ExpandRleDib(BYTE* bitmapInfo);
  // OpStartPageEx: the page-start bytes from the body, then StartPage.
  int OnStartPageEx(const BYTE* body, DWORD length);

  // --- Operations of the player interface, in its order -------------------------

  // code, description (may be null), system text (may be null): shows
  // "VqFile error <code> occurred in CVqFile." with both texts in an error
  // box; returns 1.
  virtual int ReportError(int code, LPCSTR description, LPCSTR systemText);
  // Resets the drawing state at page boundaries. The file object holds no
  // drawing state; the player's is reset by its override.
  virtual void ResetDrawState();
  virtual int StoreAppData(DWORD key, const BYTE* data, int size);
  // Body: DWORD key, data. Shorter than the key: dropped.
  virtual int OnAppData(const BYTE* body, DWORD length);
  // Body: 2 bytes skipped, 32 bytes of data under key 0 (the caller checks
  // the length).
  virtual int OnAppDataOld(const BYTE* body);
  // The string records: the text of the current record (terminated within
  // it), converted to ANSI when the file's strings are UTF-16.
  virtual int OnOpaqueString(const void* string);
  virtual int StoreOpaqueString(LPCSTR text);
  virtual int ClipToPage();
  virtual int AddEmbFaceName(LPCSTR uniqueName, LPCSTR ownName);
  // OpEmbFaceNames of the current record: remembers the first such record's
  // offset, then AddEmbFaceName per pair up to an empty first name or the
  // end of the body.
  virtual int OnEmbFaceNames(const void* body);
  virtual int EndOfData();
  virtual int EndPage();
  virtual int EndTrailer(const BYTE* body);
  virtual int StoreJobName(LPCSTR name);
  virtual int OnJobName(const void* string);
  virtual int StoreModuleName(LPCSTR name);
  virtual int OnModuleName(const void* string);
  virtual int FilterRecord(RecordDescriptor* record);
  virtual int StorePrintToFile(LPCSTR name);
  virtual int OnPrintToFile(const void* string);
  virtual int OnStringTable(const BYTE* body, DWORD length);
  virtual int StoreStringTable(const BYTE* pairs, int length);
  virtual int StartDoc();
  // The page-start bytes: flags and an int16 (OpStartPageEx), or zeros.
  virtual int StartPage(const BYTE* pageStart);
  // The body: placement (17), the file's BITMAP (24), the bits. The file's
  // 4-byte bmBits cannot hold an address here; the bits are at body + 41.
  virtual int DrawDeviceBitmap(BYTE* body);
  // Adopts a native TOC block (owned from now on, also on failure), sizes
  // the record buffer for its largest record and recounts the deleted
  // pages.
  virtual int AttachToc(TocHeader* toc, int size);

 protected:
  // Clears the document fields; the file must be closed.
  void Reset();
  // Text of a string record in the file's encoding, as ANSI, at most
  // `size` - 1 bytes.
  void RecordText(const void* string, LPSTR out, int size) const;
  // The current record (playback and trailer reading set it).
  RecordDescriptor record_{};

 private:
  struct RawString;
  class TrailerVisitor;

  int OpenCollection(DWORD* collectionCount);
  int ReadVersion();
  int FinishOpen();
  int Fail();

  // Position and reading (CVqFileAccess.cpp).
  bool LoadPosition();
  bool StorePosition();
  bool ReadAhead(void* buffer, DWORD count);
  bool FillAhead();
  // The bytes read ahead from the position on (reading more when none are).
  bool PeekAhead(const BYTE** bytes, DWORD* available);
  bool ReadDirect(void* buffer, DWORD count);
  void DropReadAhead();
  int ReportReadFailure(bool endOfFile);
  void ReportBufferFailure(ULONGLONG size);
  bool WriteAt(DWORD offset, const void* data, DWORD count);
  bool Flush();
  bool CutAt(DWORD offset);

  // Records (CVqFileRecords.cpp).
  bool ReadHeaderBytes(RecordHeader* header);
  bool SizeBufferFor(const RecordHeader& header, RecordDescriptor* record);
  int ReadPartForPlaying(RecordDescriptor* record);
  int InflateBody(RecordDescriptor* record);
  bool InflateRawBody(RecordDescriptor* record, DWORD limit, DWORD* produced);
  int ReportRecordStatus(int status, const RecordHeader& header);
  int ReportTocStatus(int status);
  int PlayTrailerRecord(RecordDescriptor* record);
  void KeepRawString(const RecordDescriptor* record);

  // Playback (CVqFilePlayback.cpp).
  int StartPlaying(int mode, int page, DWORD* endOffset);
  int PlayRecord(int mode, RecordDescriptor* record, int* result, bool* done);
  int PlayPageStart(int mode, RecordDescriptor* record);
  int ReportUnplayable(const RecordDescriptor* record);

  // The rewrite (CVqFileRewrite.cpp).
  bool BuildTrailer(DWORD base, CGlobalBuffer* image, DWORD* faceNames);
  bool WriteStringRecord(BYTE opcode, const RawString& raw, LPCSTR text, bool* wrote);
  bool CollectCarriedRecords(CRecordStream& stream);
  int SwitchToTrailer(DWORD start, DWORD end, DWORD oldLast);
  bool Emit(const void* data, DWORD count);
  int EncodeSz(LPCSTR text, std::vector<BYTE>* out);
  int EncodeSz(LPCWSTR text, std::vector<BYTE>* out);
  int RewriteAfterEdit();
  int ExpandRleRuns(BYTE* bits, DWORD stride, DWORD rows, bool rle4);

  HANDLE file_;
  char path_[MAX_PATH];
  int readWrite_ = 0;
  int deleteMode_ = 0;
  DWORD formatVersion_ = 0;
  DWORD versionFlags_ = 0;
  WORD driverVersion_ = 0;
  BOOL unicode_ = FALSE;
  TocHeader* toc_ = nullptr;
  DWORD tocSize_ = 0;
  DWORD deletedPages_ = 0;
  char jobName_[256];
  char printToFile_[260];
  char computerName_[64];
  char opaqueString_[64];
  char moduleName_[32];
  CGlobalBuffer appData_;
  DWORD faceNameOffset_ = 0;
  BYTE* buffer_ = nullptr;
  HGLOBAL bufferBlock_ = nullptr;
  DWORD bufferCapacity_ = 0;
  char systemText_[kSystemTextSize];

  // The player's document state.
  int documentState_ = OutsideDocument;
  int pageCounter_ = -1;
  int objectsLoaded_ = 0;
  VqCallbackProc callbacks_[2] = {};
  DWORD callbackUsers_[2] = {};
  TocPageEntry currentPage_{};
  BYTE pageStart_[3] = {};
  WORD documentResolution_ = 0;
  XDM pageDevMode_{};
  CStringArrayA stringTable_;

  // The strings as the file held them, written back unchanged by a rewrite
  // unless changed since (UTF-16 text may not survive the ANSI copy).
  struct RawString {
    std::vector<BYTE> bytes;
    bool present = false;
  };
  RawString rawJobName_, rawModuleName_, rawOpaqueString_, rawPrintToFile_;
  // Records of the old trailer that a rewrite carries over, each whole.
  std::vector<std::vector<BYTE>> carried_;
  CGlobalBuffer* image_ = nullptr;  // the trailer being built, else null

  // Opening member 0 of a collection (not cleared by closing).
  bool openingMember_ = false;
  // Opening: the deleted-state rewrite waits for the whole trailer.
  bool opening_ = false;
  bool rewriteDue_ = false;

  // Where the record last read ends (the RLE expansion reads no further).
  DWORD lastRecordEnd_ = 0;
  // Reading: the object's position, and the handle's file pointer when known
  // (code that reads through the handle moves it).
  DWORD position_ = 0;
  DWORD pointer_ = 0;
  bool pointerKnown_ = false;
  DWORD fileSize_ = 0;
  std::unique_ptr<BYTE[]> readAhead_;
  std::unique_ptr<CRecordInflater> inflater_;
  DWORD aheadStart_ = 0;
  DWORD aheadLength_ = 0;

  // The reference DC, the TrueType switch and the fonts the file installed.
  HDC referenceDc_ = nullptr;
  BOOL trueType_ = FALSE;
  HGLOBAL tempFontList_ = nullptr;
};
