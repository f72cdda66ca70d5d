// CVqFile: an open spool file. It opens and validates the file, reads the
// trailer and the TOC, reads records into its record buffer (inflating
// raw-deflate bodies in one call, other compressed bodies through the codec
// registry), answers questions about the
// document and its pages, edits the page list and rewrites the trailer, and
// reports every failure through one virtual operation, ReportError.
//
// It is also the page player: it declares the 59 operations of the player
// interface in their fixed order, with the base bodies (the drawing
// operations do nothing and succeed), and keeps the player's state: the
// drawing and text states, the brush and font tables, the point buffer, the
// page mapping and the XOR reduction. CVqPlayer derives from it and adds
// nothing; the back ends (the GDI renderer, the PDF converter) derive from
// CVqPlayer. PlayRecords is the playback loop. A record that does not hold
// what its opcode needs, or that names an object the file does not define,
// ends playback where it stands and is reported (code 6): the records
// before it are played, no byte outside a record is read.
//
// Ownership: the object owns the file handle (closed by Close, unless
// handed out by DetachFileHandle), the TOC, the record buffer, the
// application data, the read-ahead buffer, the object tables, the point
// buffer, the reference DC with the text font selected into it, and the list
// of temporary fonts. Strings are 8-bit, in the ANSI code page.
//
// Failures are reported where they happen, through ReportError (codes 1 to 7,
// see ReportError) or the error reporter (message kStrFileOpenFailed for a
// file that does not open), and returned as 0; callers do not report again.
// The object has no lock: one thread at a time.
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

#include "formats/spool/ImageRecords.h"
#include "formats/spool/SpoolFormat.h"
#include "formats/spool/TextRecords.h"
#include "formats/spool/VqPath.h"
#include "platform/base/types.h"
#include "platform/mfc/cstringarray.h"
#include "reader/player/CBrushTable.h"
#include "reader/player/CEmbeddedFonts.h"
#include "reader/player/CFontTable.h"
#include "reader/player/CKeptFonts.h"
#include "reader/player/CMergedTextRun.h"
#include "reader/player/CVqClip.h"
#include "reader/player/DrawState.h"
#include "reader/spool/ByteRange.h"
#include "reader/spool/RecordDescriptor.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/OwnedHandles.h"
#include "support/system/paper/Xdm.h"

class CBufferInflater;
class CRecordStream;
enum class RecordStatus;  // RecordFraming.h
enum class TocStatus;     // SpoolToc.h
class CTtf;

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
// The callback of slot 1: called by DrawTextRun with every run; its result
// is not looked at.
typedef int (*TextHook)(CVqFile* file, TextRunInfo* run, DWORD user);

// Object records load other object records (a font its embedded font) at
// most this deep.
constexpr int kMaxObjectLoadDepth = 2;

// Bytes kept after every body read, zeroed, so that a string that fills
// the body is still terminated (also a UTF-16 one of odd length).
constexpr DWORD kRecordSpare = 4;
constexpr DWORD kReadAheadSize = 32768;

class CVqFile {
 public:
  // What failed, as ReportError shows it ("VqFile error <code>"): the
  // numbers are those users and support know, so they never change.
  enum ErrorCode : int {
    kErrorAllocation = 1,  // memory, or a table of the file, could not be had
    kErrorPosition = 3,    // seeking in the file failed
    kErrorRead = 4,        // reading the file failed or ended early
    kErrorWrite = 5,       // writing the file failed (or it is read-only)
    kErrorFormat = 6,      // the file breaks a rule of the spool format
    kErrorPlaying = 7,     // a record could not be played
  };
  static constexpr int kSystemTextSize = 256;

  // `screenDc`: take the screen's DC as the reference DC for measuring text;
  // `trueType`: the player also reads the current font as TrueType data.
  CVqFile(BOOL screenDc, BOOL trueType);
  CVqFile(const CVqFile&) = delete;
  CVqFile& operator=(const CVqFile&) = delete;
  // Closes the file, releases the reference DC and removes the temporary
  // fonts still listed (closing alone keeps them; opening another file, or
  // failing to open one, removes them).
  virtual ~CVqFile();

  // --- Opening and closing -------------------------------------------------

  // Opens a spool file (or a collection: see CCollectionFile.h) and reads
  // its version, trailer and TOC; 1 or 0. A file of 0 bytes succeeds with
  // no file open. With `collectionCount`, a collection leaves the object
  // holding the collection's handle and *collectionCount its member count;
  // without it, member 0 is extracted to a temporary file that is opened
  // and deleted on close. A failed open closes the object, which deletes the
  // file when deleteOnClose was given.
  [[nodiscard]] int Open(LPCSTR path, int readWrite, int deleteOnClose, DWORD* collectionCount);
  // Closes the handle (deleting the file in delete mode), frees the record
  // buffer and the TOC, and forgets the document.
  void Close();
  // Gives the open handle to the caller and closes the object without
  // closing the handle or deleting anything.
  [[nodiscard]] HANDLE DetachFileHandle();
  // The open file's size; 0 with no file or on failure.
  DWORD GetFileSize();
  HANDLE GetFileHandle() const { return file_.get(); }
  int GetReadWrite() const { return readWrite_; }
  // Only the flag: the file keeps the access it was opened with.
  void SetReadWrite(int readWrite) { readWrite_ = readWrite ? 1 : 0; }

  // --- Low-level file access (1, or 0 after a report) ------------------------

  // FILE_BEGIN, FILE_CURRENT or FILE_END; the distance is signed 32-bit, so
  // 0xFFFFFFFF from the beginning fails (code 3).
  [[nodiscard]] int Seek(LONG distance, DWORD method);
  // *position = the current position - `subtract`.
  [[nodiscard]] int Tell(DWORD* position, DWORD subtract);
  // Exactly `count` bytes, or code 4.
  [[nodiscard]] int Read(void* buffer, DWORD count);
  // Exactly `count` bytes, or code 5.
  [[nodiscard]] int Write(const void* buffer, DWORD count);
  [[nodiscard]] int WriteByte(DWORD value);
  [[nodiscard]] int WriteWord(DWORD value);
  [[nodiscard]] int WriteDword(DWORD value);

  // --- Records ----------------------------------------------------------------

  // Reads the header at the current position and, by `mode`, the body into
  // the record buffer; leaves the file after what was read. A header whose
  // body runs past the end of the file fails (code 4) in every mode, before
  // any buffer is sized for it.
  [[nodiscard]] int ReadRecordHeader(RecordDescriptor* record, int mode);
  // Reads the next `count` stored bytes of the body (a compressed body: all
  // of it, inflated, and only as a whole); 1 for a count of 0.
  [[nodiscard]] int ReadRecordBody(RecordDescriptor* record, DWORD count);
  // Moves to the record's end when part of its body is unread.
  [[nodiscard]] int SkipRecordRest(RecordDescriptor* record);
  // The record buffer with room for at least `size` bytes, or null after
  // reporting code 1 (the old buffer is kept). Contents are not carried over.
  [[nodiscard]] BYTE* ReserveRecordBuffer(DWORD size);
  void FreeRecordBuffer();
  DWORD GetRecordBufferCapacity() const { return bufferCapacity_; }

  // --- Trailer and TOC --------------------------------------------------------

  // Reads the document trailer (both forms) and hands its records to their
  // handlers; 1 or 0 after a report.
  [[nodiscard]] int ReadTrailer();
  // Hands a document-level record (OpToc, the string records, the
  // application data, the string table) to its handler; other opcodes
  // succeed without action. Application-data records too short for their
  // key (or for the 34 bytes of the older form) are dropped.
  int PlayDocumentRecord(RecordDescriptor* record);
  // Makes the native TOC from the record and hands it to AttachToc.
  [[nodiscard]] int ReadToc(RecordDescriptor* record);

  // --- Playback ---------------------------------------------------------------

  // The playback loop (see PlayMode): reads each record, lets the record
  // hook or FilterRecord decide, and hands it to its operation. 1 with no
  // file open. A C++ exception thrown by an operation is reported (code 7).
  [[nodiscard]] int PlayRecords(int mode, int page);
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
  [[nodiscard]] BOOL IsBlankPage(int page) const;
  [[nodiscard]] BOOL IsDeletedPage(int page) const;
  [[nodiscard]] BOOL IsFileDeleted() const;
  DWORD GetNumEmbeddedFonts() const;
  [[nodiscard]] BOOL IsUnicode() const { return unicode_; }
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
  // The page StartPage takes its TOC entry from, for a back end that starts
  // a page without playing it (a blank page has no records to play).
  void SetPageCounter(int page) { pageCounter_ = page; }
  const TocPageEntry& GetCurrentPageEntry() const { return currentPage_; }

  // --- Page editing and the trailer rewrite ---------------------------------------

  [[nodiscard]] int DeletePage(int page);
  [[nodiscard]] int UndeletePage(int page);
  [[nodiscard]] int DeleteAllPages();
  [[nodiscard]] int UndeleteAllPages();
  // Inserts a blank page at `index` (beyond the end: appended).
  [[nodiscard]] int InsertPage(int index);
  // Takes a copy of `toc` (which may be the object's own) as the TOC; the
  // new TOC, or null when it cannot be copied.
  [[nodiscard]] TocHeader* SetToc(const TocHeader* toc);
  // Recounts the deleted pages (when `count`) and keeps TOC flag bit 1 in
  // step with the entries; rewrites when the flag changed on a read-write
  // object (while the object opens, the rewrite waits until the whole
  // trailer has been read). *rewritten tells whether it rewrote.
  [[nodiscard]] int UpdateDeletedState(int count, int* rewritten);
  // Gives a blank entry the paper of its nearest page that is not deleted,
  // else of the default DEVMODE scaled to the TOC's resolution.
  void InitBlankPageEntry(TocHeader* toc, DWORD index) const;
  DWORD GetTocBlockSize(const TocHeader* toc) const;
  // Sets the job name (null: empty) and rewrites, whatever the read-write
  // flag says.
  [[nodiscard]] int SetJobName(LPCSTR name);
  // The data stored under `key`; true when there is some.
  [[nodiscard]] bool GetAppData(DWORD key, const BYTE** data, DWORD* size) const;
  // StoreAppData through the player interface, then a rewrite.
  [[nodiscard]] int SetAppData(DWORD key, const BYTE* data, int size);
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
  [[nodiscard]] int RewriteTrailer();
  // The record writers: at the current position of the file, or into the
  // trailer being built during a rewrite.
  [[nodiscard]] int WriteRecordHeader(BYTE opcode, DWORD length);
  [[nodiscard]] int WriteRecord(BYTE opcode, DWORD length, const void* data);
  // A string record in the file's string encoding: the text and its
  // terminator, converted with the ANSI code page when the encodings differ.
  [[nodiscard]] int WriteOpcodeSz(BYTE opcode, LPCSTR text);
  [[nodiscard]] int WriteOpcodeSz(BYTE opcode, LPCWSTR text);
  // The same bytes without a record header.
  [[nodiscard]] int WriteOpcodeSz(LPCSTR text);
  [[nodiscard]] int WriteOpcodeSz(LPCWSTR text);

  // --- Pictures -----------------------------------------------------------------

  // Expands the RLE bits of the OpDib last read (with ReadForPlaying, the
  // file at its first bits byte), reading no further than its record, into
  // the record buffer after the header and colour table at `bitmapInfo`;
  // clears biCompression and biSizeImage. Writes only inside the bitmap's
  // stride x height bytes (see CVqFileRle.cpp for what is refused).
  [[nodiscard]] int ExpandRleDib(BYTE* bitmapInfo);
  // The same for a decoded record whose bits are still in the file; on
  // success the record describes the expanded bitmap: its header, its bits
  // and their size, and a dibLength that takes them in.
  [[nodiscard]] int ExpandRleDib(DibRecord* dib);
  // OpStartPageEx: the page-start bytes from the body, then StartPage.
  int OnStartPageEx(const BYTE* body, DWORD length);

  // --- The player: switches, points and the page mapping ---------------------------

  // The XOR reduction (XOR-mask-XOR sequences drawn once, clipped: see
  // ReduceXorSequence); on when the object is made; kept across opens.
  void EnableXorReduction(int enable) { xorReduction_ = enable ? 1 : 0; }
  int IsXorReductionEnabled() const { return xorReduction_; }
  // Respacing: on, a text run is drawn with one DrawTextRun; off, one call
  // per character. On when the object is made.
  void SetRespaceText(int respace) { respaceText_ = respace ? 1 : 0; }
  // Run merging (OnTextEx): off when the object is made.
  void SetMergeTextRuns(int merge) { mergeTextRuns_ = merge ? 1 : 0; }

  // The point buffer holds at least `count` POINTs; 1, or 0 after reporting
  // code 1 (the capacity is then 0). Never shrinks while the file is open.
  [[nodiscard]] int ReservePoints(int count);
  // The points widened into the point buffer, with room for two more; null
  // when the buffer cannot grow (reported).
  [[nodiscard]] POINT* LoadPoints(const SPoint* points, int count);
  [[nodiscard]] POINT* LoadPoints(const VqSubpath& subpath);
  int GetPointCapacity() const { return pointCapacity_; }

  // Spool units to device units by the mapping SetPageMapping set. MulDiv
  // rounds; with keepNonZero a non-zero length that scales to 0 becomes 1.
  int ScaleX(int n, BOOL keepNonZero) const;
  int ScaleY(int n, BOOL keepNonZero) const;
  int MapX(int x) const;
  int MapY(int y) const;
  // Both members as lengths (no origin).
  void ScaleSize(POINT* size) const;
  void MapPoint(POINT* point) const;
  // The four edges; with keepNonEmpty an edge pair in order before mapping
  // (left < right, top < bottom) that is not after it becomes one unit wide
  // or high.
  void MapRect(RECT* rect, BOOL keepNonEmpty) const;
  // A device length back in spool units.
  int UnscaleX(int n) const;
  const RECT& GetDeviceRect() const { return mapping_.device; }
  [[nodiscard]] BOOL IsScaling() const { return mapping_.scaling; }

  // Where page `page` goes on `target` by fit mode (1 the paper, 2 the
  // printable area, 3 the page's content, 4 the document's content with
  // margins), without changing the mapping in force: `placement` receives
  // the source rectangle (spool units), `device` the device rectangle it is
  // scaled and centred to. Both are cleared for a page out of range or
  // blank, for an unknown fit mode, and when the source has no area (fit
  // mode 3 on a page without content). On a page no more than six inches
  // wide or high, fit mode 4 keeps a third of the page as its margin
  // instead of three inches; without a TOC resolution one pass is made.
  void ScalePage(int page, const RECT* target, int fitMode, RECT* placement, RECT* device);

  // --- Drawing state and objects ----------------------------------------------------

  const DrawState& GetDrawState() const { return drawState_; }
  const TextState& GetTextState() const { return textState_; }
  const CBrushTable& GetBrushTable() const { return brushes_; }
  const CFontTable& GetFontTable() const { return fonts_; }
  // The entry with the id (the whole DWORD); `index` (may be null) gets its
  // position or -1.
  const BrushEntry* FindBrush(DWORD id, int* index) const { return brushes_.Find(id, index); }
  FontEntry* FindFont(DWORD id, int* index) { return fonts_.Find(id, index); }
  // The colour of a brush reference: stock 0-4, a direct colour, or a solid
  // brush of the table; 0 (and colour 0) for anything else.
  int GetBrushColor(DWORD reference, COLORREF* colour) const;
  // 1 when the object pre-pass has run, the reference is no file offset, or
  // the object is in its table; otherwise LoadObjectAt of the offset.
  [[nodiscard]] int LoadBrushRef(DWORD reference);
  [[nodiscard]] int LoadFontRef(DWORD reference);
  // Plays the object record at a file offset (OpBrush, OpFont and the
  // embedded fonts) without disturbing the record being played: its body
  // and the file position are as before. 0 for another record, a read that
  // fails, or object loads nested deeper than kMaxObjectLoadDepth.
  [[nodiscard]] int LoadObjectAt(DWORD offset);
  // The object pre-pass of VqParseObjects: the tables are emptied unless
  // they hold the TOC's counts, the temporary fonts are removed, and the
  // objects are played again (PlayRecords mode 1).
  [[nodiscard]] int ParseObjects();
  int AreObjectsLoaded() const { return objectsLoaded_; }
  // The offset of the last clip record played; 0 after ResetDrawState.
  DWORD GetLastClipOffset() const { return lastClipOffset_; }

  // --- Fonts and text ------------------------------------------------------------------

  // The current font of the text state; null (index -1) when none.
  FontEntry* GetCurrentFont() { return currentFontIndex_ < 0 ? nullptr : &fonts_.At(currentFontIndex_); }
  int GetCurrentFontIndex() const { return currentFontIndex_; }
  // lfClipPrecision 0x80 in a file of format version 6 or later, and from
  // version 7 byte 4 of the face-name field 0 and bit 0 of byte 6 set: the
  // face-name field names an embedded font by its id.
  [[nodiscard]] bool IsEmbeddedFontA(const LOGFONTA* font) const;
  [[nodiscard]] bool IsEmbeddedFontW(const LOGFONTW* font) const;
  // 1 when the font with the id is installed; otherwise, for an id with bit
  // 29, LoadObjectAt of its record; otherwise 0.
  [[nodiscard]] int EnsureEmbeddedFont(DWORD id);
  // Puts '@' before a face name that does not start with one (a field of
  // LF_FACESIZE keeps 31 characters).
  static void MakeVerticalFaceName(LPSTR face);
  // The TempFontList lookup (TempFontList.h) on this file's list; `out`
  // holds LF_FACESIZE bytes.
  [[nodiscard]] int LookupTempFont(DWORD id, LPCSTR name, int which, LPSTR out) const;
  // Installs an embedded font (CEmbeddedFonts::Install): 1 when installed
  // or when its id is listed already, 0 after a report.
  [[nodiscard]] int InstallEmbeddedFont(DWORD fontId, DWORD size, const BYTE* data, int place);
  // The list of the fonts this file installed (null when none), still the
  // object's; DetachEmbeddedFonts hands it and the fonts to the caller, who
  // removes them with RemoveTemporaryFonts.
  HGLOBAL GetTempFontList() const { return embeddedFonts_.List(); }
  [[nodiscard]] HGLOBAL DetachEmbeddedFonts() { return embeddedFonts_.Detach(); }
  // The face-name pairs of the OpEmbFaceNames records that start at the
  // first one seen (the records that follow it without another record in
  // between): a movable block of zero-terminated ANSI strings, unique name
  // then own name, ended by an empty string, which the caller frees. UTF-16
  // names are cut to 31 characters. Null when the file has no such record,
  // when what stands at the remembered offset is no such record, when the
  // file ends inside the list, or after a report (allocation). The file
  // position is kept.
  [[nodiscard]] HGLOBAL GetEmbFaceNames();
  // The LOGFONTAs of the font table, in table order, after the object
  // pre-pass: with `fonts` null or *count below the number of fonts, 0 and
  // *count = that number; otherwise the descriptions are copied, each
  // embedded font (lfClipPrecision 0x80) with its own face name instead of
  // the unique one where the list knows it, *count is set and the result
  // is 1. 0 with *count untouched when count is null or the pre-pass fails.
  [[nodiscard]] int EnumFonts(LOGFONTA* fonts, UINT* count);
  // Fills the measured fields of an entry once (code page, escapement
  // matrix and, with a reference DC whose selected font is the entry's,
  // language flags, space glyph and width, text metrics, line height); with
  // TrueType reading on, reads the TrueType object of the reference DC's
  // font unless it was read for the same description of this file (the
  // last kParsedTrueTypeFonts descriptions are kept until Close).
  void PrepareFontEntry(FontEntry* entry);
  // Selects the current font entry's font into the reference DC (made
  // once for each of the last CKeptFonts::kKept descriptions);
  // ReleaseTextFont selects the DC's own font back and deletes the fonts
  // made.
  void SelectTextFont();
  void ReleaseTextFont();
  HDC GetReferenceDc() const { return referenceDc_; }
  // The TrueType data of the current font (TrueType reading on); null
  // otherwise. Empty when it could not be read.
  CTtf* GetTrueTypeFont() const { return trueTypeFont_; }

  // --- XOR reduction -------------------------------------------------------------------

  // What to do with the record just read, which the loop hands over for
  // image, clip, path, shape and fill records and, while a sequence is
  // open, for every record from the end of its first XOR drawing on: 1 play
  // it, 0 do not, -1 an error (playback ends; reported where a read
  // failed). A record to be played may have been changed in the record
  // buffer: the raster-operation byte of the second XOR drawing (SRCPAINT,
  // PATCOPY), the palette and bits of a mono mask DIB. 0 after a clip
  // replay leaves the position at the record's header and nothing unread,
  // so that the loop reads it again. Reads ahead within the page, at most
  // once over each stretch of records (a failed look-ahead leaves a range
  // that starts none again until the page ends).
  int ReduceXorSequence(RecordDescriptor* record);
  // The clip operation for a collected clip (ClipToPage when it is empty).
  int ApplyClip(const CVqClip& clip);

  // --- Operations of the player interface, in its order -------------------------
  //
  // Every operation but SetPageMapping and ResetDrawState returns nonzero
  // when the record was handled; 0 ends playback, which does not report it
  // again: an operation that fails for a reason the user must see reports
  // it itself. Bodies are in the record buffer, valid until the next record
  // is read; coordinates are spool units (device pixels at the document's
  // resolution). The drawing operations of this class do nothing and
  // succeed. Where the interface passes a body, the playback loop has
  // checked that it holds what the operation reads; the lengths given with
  // some bodies are for the back ends' own checks.

  // The spool-to-device mapping for a page rectangle (spool units) and a
  // device rectangle: see ScaleX and the other transforms.
  virtual void SetPageMapping(const RECT* page, const RECT* device);
  // code (ErrorCode), description (may be null), system text (may be
  // null): shows "VqFile error <code> occurred in CVqFile." with both texts
  // in an error box; returns 1.
  virtual int ReportError(ErrorCode code, LPCSTR description, LPCSTR systemText);
  // The drawing state, the text state, the current font and the XOR
  // reduction to their page defaults (also at every page start and end);
  // clears the offset of the last clip record.
  virtual void ResetDrawState();
  virtual int RestoreClip();
  virtual int SaveClip();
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
  // The decoded path (VqPath.h) of OpClipPath / OpClipPathEx.
  virtual int ClipToPath(const VqPath* path);
  virtual int ClipToPathEx(const VqPathEx* path);
  // `count` rectangles (body length / 8), little-endian SRects in file
  // order; the host is little-endian, so they read as SRect.
  virtual int ClipToRects(const SRect* rects, int count);
  // Adds the brush to the brush table (a brush whose id is there already:
  // nothing, success). A table that is full, because the file has more
  // brushes than its TOC counts, keeps what it has: reported once per file
  // (code 6), success.
  virtual int OnBrush(const BYTE* body, DWORD length);
  // The ANSI form of an OpFont body (FontEntry.h), its first `length` bytes
  // (at most 96): the size and escapement from the transform (a complete
  // description whose lfHeight and lfWidth are 0), the face name of an
  // embedded font resolved, then a new entry of the font table. A full
  // table: as OnBrush.
  virtual int StoreFont(BYTE* description, int length);
  // OpFont: StoreFont of the body, UTF-16 bodies converted to the ANSI form
  // first; nothing when the id is in the table.
  virtual int OnFont(const BYTE* body, DWORD length);
  // OpShape subtypes 1-4: four points (bounding box, start and end radial
  // points) for arcs, chords and pies, two (bounding box) for ellipses.
  virtual int DrawArc(const SPoint* points);
  virtual int DrawChord(const SPoint* points);
  virtual int DrawEllipse(const SPoint* points);
  virtual int DrawEllipseAlt(const SPoint* points);
  // Merges the change into the current drawing state and loads the brushes
  // its references name (LoadBrushRef); 0 when one can be neither found
  // nor loaded (reported).
  virtual int SetDrawState(const DrawState* change);
  virtual int DrawPie(const SPoint* points);
  // Two corners.
  virtual int DrawRectangle(const SPoint* points);
  // Two corners, then the corner ellipse's width and height (a size).
  virtual int DrawRoundRect(const SPoint* points);
  // OpStrokePath, OpFillPath, OpStrokeFillPath and their Ex forms.
  virtual int DrawPath(BYTE opcode, const VqPath* path);
  virtual int DrawPathEx(BYTE opcode, const VqPathEx* path);
  // OpShape: the operation of its subtype with the points after the
  // subtype byte; 0 for an unknown subtype or a body too short for its
  // points.
  virtual int OnShape(const BYTE* body, DWORD length);
  // OpEmbeddedFont (font id and size from the body) and OpEmbeddedFontOld
  // (font id 0): `size` bytes of a TrueType file at `data`, installed as a
  // temporary font (InstallEmbeddedFont at the first place). A font that
  // cannot be installed is reported and playback goes on: the fonts that
  // name it keep an empty face name, for which a font is substituted. A
  // record played once (installed or refused) is not read again: the loop
  // leaves its body unread and its handler does nothing, so an embedded font
  // is inflated and installed once per file.
  virtual int OnEmbeddedFont(DWORD fontId, DWORD size, const BYTE* data);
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
  // OpFillRect, 9 bytes: the ROP3 index, then the SRect to fill with the
  // fill brush.
  virtual int FillRect(const BYTE* body);
  virtual int OnRestoreClip();
  virtual int OnSaveClip();
  virtual int StartDoc();
  // The page-start bytes: flags and an int16 (OpStartPageEx), or zeros.
  virtual int StartPage(const BYTE* pageStart);
  // OpDeviceBitmap (ImageRecords.h), decoded: the BITMAP's fields, with
  // `bits` pointing at widthBytes x height bytes in the record buffer.
  virtual int DrawDeviceBitmap(DeviceBitmapRecord* bitmap);
  // OpDib (ImageRecords.h), decoded: the placement and the packed DIB in
  // the record buffer, whose colour table and bits the loop has checked. A
  // DIB whose bits are run-length encoded has them still in the file
  // (`bits` null) when the record was read for playing: see ExpandRleDib.
  // The DIB may be changed in place.
  virtual int DrawDib(DibRecord* dib);
  // OpJpeg: the placement; `unread` bytes of the JPEG stream follow in the
  // file at the current position.
  virtual int DrawJpeg(const ImagePlacement* placement, DWORD unread);
  // OpText as ANSI text: `count` bytes, the position, one advance per byte.
  virtual int DrawTextAnsi(LPCSTR text, int count, const SPoint* position, const int* widths);
  // OpText: decodes the body (UTF-16 text converted in the text code page)
  // and calls DrawTextAnsi; 0 for a body that does not hold its run
  // (reported).
  virtual int OnText(BYTE* body, DWORD length);
  // One run of a text record: the ANSI characters with their advances, the
  // UTF-16 characters or the glyph ids with theirs (absent parts null and
  // 0). Texts are terminated after their counts. The base hands the run to
  // the text hook (callback slot 1) and returns 1.
  virtual int DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                          WORD wideCount, const int* wideWidths, const WORD* glyphs);
  // A decoded OpTextEx body as DrawTextRun calls: one for the run when
  // respacing is on, else one per character; 0 for a body that does not
  // hold its run (reported).
  virtual int PlayTextRecord(BYTE* body, DWORD length);
  // OpTextEx: with run merging on, the following OpTextEx records of the
  // same baseline join the run first (they are consumed: no hook sees
  // them); then PlayTextRecord.
  virtual int OnTextEx(BYTE* body, DWORD length);
  // OpTextState: merges the change into the text state; a font reference is
  // loaded, found and selected (the record fails, reported, when the font
  // is not there).
  virtual int SetTextState(const BYTE* body, DWORD length);
  // Adopts a native TOC block (owned from now on, also on failure), sizes
  // the record buffer for its largest record, the brush and font tables and
  // the point buffer, and recounts the deleted pages.
  [[nodiscard]] virtual int AttachToc(TocHeader* toc, int size);

 protected:
  // Clears the document fields; the file must be closed.
  void Reset();
  // Text of a string record in the file's encoding, as ANSI, at most
  // `size` - 1 bytes.
  void RecordText(const void* string, LPSTR out, int size) const;
  // The current record (playback and trailer reading set it).
  RecordDescriptor record_{};

  // The advances of a run as the width buffers hold them: ANSI advances
  // copied, except that with a double-byte current font a lead byte that is
  // not the last byte takes its trail byte's advance too and the trail byte
  // gets 0; the advances of converted text (`advanceCount`, one per UTF-16
  // character) each on the first byte of its converted character, 0 on
  // trail bytes (characters by the text code page) and on bytes past the
  // advances; plain copies of `count` advances. Lead bytes are those of the
  // text code page.
  void ExpandAnsiWidths(LPCSTR text, int count, const BYTE* advances, int* out) const;
  void ExpandConvertedWidths(LPCSTR converted, int length, const BYTE* advances, int advanceCount, int* out) const;
  static void WidenWidths(int count, const BYTE* advances, int* out);

 private:
  struct RawString;
  class TrailerVisitor;

  [[nodiscard]] int OpenCollection(DWORD* collectionCount);
  [[nodiscard]] int ReadVersion();
  int FinishOpen();
  int Fail();

  // Position and reading (CVqFileAccess.cpp).
  [[nodiscard]] bool LoadPosition();
  [[nodiscard]] bool StorePosition();
  // As ReadRecordHeader, except that the handle's file pointer stays where
  // the reading left it: for looking ahead at records that nothing reads
  // through the handle (it costs a seek per record otherwise).
  [[nodiscard]] int ReadRecordLeavingPointer(RecordDescriptor* record, int mode);
  [[nodiscard]] bool ReadAhead(void* buffer, DWORD count);
  [[nodiscard]] bool FillAhead();
  // The bytes read ahead from the position on (reading more when none are).
  [[nodiscard]] bool PeekAhead(const BYTE** bytes, DWORD* available);
  [[nodiscard]] bool ReadDirect(void* buffer, DWORD count);
  void DropReadAhead();
  int ReportReadFailure(bool endOfFile);
  void ReportBufferFailure(ULONGLONG size);
  [[nodiscard]] bool WriteAt(DWORD offset, const void* data, DWORD count);
  [[nodiscard]] bool Flush();
  [[nodiscard]] bool CutAt(DWORD offset);

  // Records (CVqFileRecords.cpp).
  [[nodiscard]] bool ReadHeaderBytes(RecordHeader* header);
  [[nodiscard]] bool SizeBufferFor(const RecordHeader& header, RecordDescriptor* record);
  [[nodiscard]] int ReadPartForPlaying(RecordDescriptor* record);
  [[nodiscard]] int InflateBody(RecordDescriptor* record);
  [[nodiscard]] bool InflateRawBody(RecordDescriptor* record, DWORD limit, DWORD* produced);
  [[nodiscard]] bool ReserveCompressedBuffer(DWORD size);
  int ReportRecordStatus(RecordStatus status, const RecordHeader& header);
  int ReportTocStatus(TocStatus status);
  int PlayTrailerRecord(RecordDescriptor* record);
  void KeepRawString(const RecordDescriptor* record);

  // Playback (CVqFilePlayback.cpp): the loop, and one handler per opcode
  // that checks the body and calls the operation.
  using RecordHandler = int (CVqFile::*)(RecordDescriptor* record);
  static RecordHandler HandlerOf(BYTE opcode);
  [[nodiscard]] int StartPlaying(int mode, int page, DWORD* endOffset);
  int PlayRecord(int mode, RecordDescriptor* record, int* result, bool* done);
  int PlayPageStart(int mode, RecordDescriptor* record);
  [[nodiscard]] bool TakesXorReduction(const RecordDescriptor* record) const;
  int ReportUnplayable(const RecordDescriptor* record);
  // Reports (code 6) a record whose body does not hold what its opcode
  // needs; returns 0.
  int ReportBadRecord(const RecordDescriptor* record, LPCSTR what);
  int ReportBadImage(const RecordDescriptor* record, ImageStatus status);
  int HandleNothing(RecordDescriptor* record);
  int HandleBrush(RecordDescriptor* record);
  int HandleEmbeddedFontOld(RecordDescriptor* record);
  int HandleFont(RecordDescriptor* record);
  int HandleEmbeddedFont(RecordDescriptor* record);
  int HandleEmbFaceNames(RecordDescriptor* record);
  int HandleClipReset(RecordDescriptor* record);
  int HandleClipPath(RecordDescriptor* record);
  int HandleClipRects(RecordDescriptor* record);
  int HandleClipPathEx(RecordDescriptor* record);
  int HandleDrawState(RecordDescriptor* record);
  int HandleFillRect(RecordDescriptor* record);
  int HandlePath(RecordDescriptor* record);
  int HandlePathEx(RecordDescriptor* record);
  int HandleShape(RecordDescriptor* record);
  int HandleDib(RecordDescriptor* record);
  int HandleDeviceBitmap(RecordDescriptor* record);
  int HandleJpeg(RecordDescriptor* record);
  int HandleTextState(RecordDescriptor* record);
  int HandleText(RecordDescriptor* record);
  int HandleTextEx(RecordDescriptor* record);
  int HandleSaveClip(RecordDescriptor* record);
  int HandleRestoreClip(RecordDescriptor* record);
  int HandleDocumentRecord(RecordDescriptor* record);
  // Plays a clip record (the loop and the XOR reduction's replay).
  int PlayClipRecord(RecordDescriptor* record);
  // Plays an object record (LoadObjectAt); 0 for any other record.
  int PlayObjectRecord(RecordDescriptor* record);

  // Reading a record elsewhere in the file without disturbing the one being
  // played: the position, the record buffer (detached, so that the next
  // read makes a new one) and where the last record read ends.
  struct ReadState {
    DWORD position;
    BYTE* buffer;
    HGLOBAL block;
    DWORD capacity;
    DWORD lastRecordEnd;
  };
  void SaveReadState(ReadState* state);
  [[nodiscard]] int RestoreReadState(const ReadState& state);
  // As RestoreReadState, without placing the handle's file pointer: for a
  // caller whose record has no unread rest, so that nothing reads through
  // the handle before the next record is read.
  void ReturnToReadState(const ReadState& state);

  // The record MergeTextRuns read past without joining it, kept with its
  // body (inflated) in a buffer of its own so that playback does not read
  // and inflate it again. Playback takes it only when the next record it
  // reads starts at that offset, else drops it; a write, a cut, playback's
  // end and Close drop it too. Its bytes passed the same reads and checks a
  // reread would make, and nothing changes the file or its limits meanwhile.
  struct LookedAhead {
    RecordDescriptor record;
    BYTE* buffer;
    HGLOBAL block;
    DWORD capacity;
  };
  // Moves the record buffer, holding `record` read whole, into the kept slot.
  void KeepLookedAhead(const RecordDescriptor& record);
  void DropLookedAhead();
  // The next record for playback: the kept one when it starts at the
  // position (it becomes the record buffer), else ReadRecordHeader.
  [[nodiscard]] int ReadRecordForPlaying(RecordDescriptor* record);

  // Drawing state and objects (CVqFileObjects.cpp).
  [[nodiscard]] int AllocateObjectTables();
  int ReportTableFull(LPCSTR what);
  int ReportMissingObject(DWORD reference, LPCSTR what);

  // Fonts (CVqFileFonts.cpp).
  [[nodiscard]] int ConvertWideFont(const BYTE* body, DWORD length, BYTE* out);
  void ResolveEmbeddedFace(FontDescription* description);
  int SelectFontOfState(DWORD reference);

  // Text (CVqFileText.cpp).
  int MergeTextRuns(BYTE* body, DWORD length);
  // The run's characters one DrawTextRun each; `ansi` is its ANSI text in
  // the body, terminated.
  int PlaySplitRun(const TextExInfo& run, LPSTR ansi);
  // The current font is a double-byte font.
  [[nodiscard]] bool IsDbcsTextFont() const;
  // The UTF-16 units and glyph ids of a run in the aligned buffers.
  void CopyRunUnits(const TextExInfo& run);

  // Mapping (CVqFileMapping.cpp).
  void WidenFitMargins(const RECT& paper, RECT* source) const;

  // XOR reduction (CVqFileXor.cpp). ResetXorState restores the clip saves a
  // sequence still holds open (a hook skipped its end, playback stopped in
  // it), then empties the state; ResetDrawState calls it.
  struct XorState {
    ByteRange first;
    ByteRange mask;
    ByteRange second;
    ByteRange noReduction;
    int kind;
    COLORREF colour;
    CVqClip clip;
    int savesOpen;       // SaveClips made for the sequence and not restored
    bool clipApplied;    // the mask's clip is in force
    bool secondStarted;  // the first record of the second drawing was met
  };
  struct XorScan;
  void ResetXorState();
  [[nodiscard]] int UnwindXorSaves();
  int XorInMask(RecordDescriptor* record);
  int ApplyXorClip();
  int XorInSecond(RecordDescriptor* record);
  int CloseXorSequence(RecordDescriptor* record);
  int DetectXorSequence(RecordDescriptor* record);
  int FindXorSequence(int kind, const RecordDescriptor* record);
  [[nodiscard]] int ReadLookAheadRecord(XorScan* scan);
  [[nodiscard]] int NextLookAheadRecord(XorScan* scan);
  int LookAheadFirstRange(int kind, XorScan* scan);
  int LookAheadMaskRange(int kind, XorScan* scan);
  int CompareXorRanges();
  void RecolourMaskDib(RecordDescriptor* record);

  // The rewrite (CVqFileRewrite.cpp).
  [[nodiscard]] bool BuildTrailer(DWORD base, CGlobalBuffer* image, DWORD* faceNames);
  [[nodiscard]] bool WriteStringRecord(BYTE opcode, const RawString& raw, LPCSTR text, bool* wrote);
  [[nodiscard]] bool CollectCarriedRecords(CRecordStream& stream);
  [[nodiscard]] int SwitchToTrailer(DWORD start, DWORD end, DWORD oldLast);
  [[nodiscard]] bool Emit(const void* data, DWORD count);
  [[nodiscard]] int EncodeSz(LPCSTR text, std::vector<BYTE>* out);
  int EncodeSz(LPCWSTR text, std::vector<BYTE>* out);
  [[nodiscard]] int RewriteAfterEdit();
  [[nodiscard]] int ExpandRleRuns(BYTE* bits, DWORD stride, DWORD rows, bool rle4);

  OwnedFileHandle file_;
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
  LookedAhead lookedAhead_{};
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
  // Raw-deflate bodies: the inflate state, and the copy of a body that
  // runs past the bytes read ahead (kept, it only grows).
  std::unique_ptr<CBufferInflater> inflater_;
  std::unique_ptr<BYTE[]> compressed_;
  DWORD compressedCapacity_ = 0;
  DWORD aheadStart_ = 0;
  DWORD aheadLength_ = 0;

  // The reference DC, the TrueType switch and the fonts the file installed.
  HDC referenceDc_ = nullptr;
  BOOL trueType_ = FALSE;
  CEmbeddedFonts embeddedFonts_;

  // The player's state (kept with the file object, reset with it).
  DrawState drawState_{};
  TextState textState_{};
  CBrushTable brushes_;
  CFontTable fonts_;
  int currentFontIndex_ = -1;
  int objectLoadDepth_ = 0;
  bool tableFullReported_ = false;
  DWORD lastClipOffset_ = 0;
  // The fonts made for the reference DC.
  CKeptFonts textFonts_;
  HGDIOBJ replacedFont_ = nullptr;
  // The TrueType fonts read for this file's font descriptions, least
  // recently used first: a document changes fonts far more often than it
  // has fonts, and each read copies and parses a whole font file.
  struct ParsedTrueTypeFont {
    LOGFONTA of;
    std::unique_ptr<CTtf> font;
  };
  static constexpr size_t kParsedTrueTypeFonts = 16;
  std::vector<ParsedTrueTypeFont> trueTypeFonts_;
  CTtf* trueTypeFont_ = nullptr;
  std::unique_ptr<POINT[]> points_;
  int pointCapacity_ = 0;
  struct PageMapping {
    RECT device;
    BOOL scaling;
    LONG sourceX, sourceY, sourceWidth, sourceHeight;
    LONG deviceX, deviceY, deviceWidth, deviceHeight;
  };
  PageMapping mapping_{};
  XorState xor_{};
  // Switches of the object (not reset by closing).
  int xorReduction_ = 1;
  int respaceText_ = 1;
  int mergeTextRuns_ = 0;
  // MergeTextRuns' run and its encoded body, kept so that joining runs line
  // after line allocates nothing.
  CMergedTextRun mergedRun_;
  std::vector<BYTE> mergedBody_;
  // The width buffers and aligned copies of a run's units.
  static constexpr int kAnsiWidthCount = 512;
  static constexpr int kWideWidthCount = 256;
  int ansiWidths_[kAnsiWidthCount];
  int wideWidths_[kWideWidthCount];
  WCHAR wideUnits_[kWideWidthCount + 1];
  WORD glyphUnits_[kWideWidthCount + 1];
};
