// CPdfConverter: turns recorded print jobs (spool files and collections)
// into one PDF document. It is a page player: the player reads the records
// and calls one operation per record kind, and the converter writes each as
// PDF content through its writer. Around the playing it runs the document:
// opening the PDF, choosing the pages to play, placing the bookmarks,
// reporting progress into the conversion thread's status block, finishing
// the PDF or deleting it.
//
// One document at a time; the object may convert another afterwards. It
// runs on one thread (the conversion thread or the caller's); the only data
// another thread sees is the status record in the thread's shared block,
// written under the thread's lock (CWorkerThread::LockShared), the one its
// owner reads it under.
// Pause and stop are cooperative, checked before every record.
//
// A spool file is outside input: a record that cannot be converted is
// skipped or fails the conversion after a report, and a failed conversion
// leaves no output behind.
#pragma once

#include <vector>

#include "pdf/converter/CBookmarkPlacer.h"
#include "pdf/converter/CConversionOptions.h"
#include "pdf/converter/CInstalledFontList.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/LinkStyle.h"
#include "platform/base/types.h"
#include "reader/file/CVqPlayer.h"
#include "reader/player/CVqClip.h"
#include "support/system/settings/CRegistryKey.h"

class CWorkerThread;

// The first 32 bytes of the conversion thread's shared status block,
// little-endian.
struct PdfStatusRecord {
  WORD reportedLevel;  // the fixed level, else the level needed so far
  WORD requiredLevel;
  DWORD keyLength;  // bits; 0 without encryption
  DWORD bytesDone;
  DWORD bytesTotal;  // the inputs plus a quarter for finishing
  DWORD state;       // PdfStatus
  DWORD pages[3];    // written in black and white, in grey, in colour
};
static_assert(sizeof(PdfStatusRecord) == 32, "the status record is 32 bytes");

enum PdfStatus { PdfStatusNone = 0, PdfStatusRunning = 1, PdfStatusDone = 2, PdfStatusFailed = 3 };

class CPdfConverter : public CVqPlayer, private IBookmarkOutput {
 public:
  // Opens the user's Fonts settings for reading and loads the installed
  // TrueType families; merges the text records of one baseline into runs.
  CPdfConverter();
  ~CPdfConverter() override;

  // Converts `inputs`, in order, into the PDF at `output`. `thread` (may be
  // null) is the conversion thread whose stop and pause requests are
  // obeyed and whose status block receives the progress; `style` (may be
  // null: no links) the look of the links made from addresses in the text.
  // 1 when the PDF was written; 0 on failure or stop, and the output is
  // then deleted.
  [[nodiscard]] int ConvertFiles(const std::vector<CConvertInput>& inputs, LPCSTR output, CWorkerThread* thread,
                                 const CConversionOptions& options, const LinkStyle* style);
  [[nodiscard]] int ConvertFile(LPCSTR path, LPCSTR output, CWorkerThread* thread, const CConversionOptions& options,
                                const LinkStyle* style);
  // Plays one input into the open PDF: the number of pages written (at
  // least 1), 0 on failure.
  [[nodiscard]] int ConvertSpoolFile(const CConvertInput& input);
  // Releases the measuring fonts of the player and of the writer.
  void ReleasePageResources();
  // 1 when at least two jobs of the list hold a page that is not deleted,
  // 0 when not, -1 when a file or collection entry cannot be opened.
  int HasSeveralJobs(const std::vector<CConvertInput>& inputs);
  // The writer's progress while it finishes: `step` of `steps` of the
  // finishing reserve. Always 1.
  static int FinishProgress(DWORD step, DWORD steps, void* converter);

  CPdfFile& GetWriter() { return writer_; }
  const CBookmarkPlacer& GetBookmarks() const { return bookmarks_; }
  int GetHeadingLevel() const { return headingLevel_; }

  // --- Player operations --------------------------------------------------
  int FilterRecord(RecordDescriptor* record) override;
  int SetDrawState(const DrawState* change) override;
  int DrawPath(BYTE opcode, const VqPath* path) override;
  int DrawPathEx(BYTE opcode, const VqPathEx* path) override;
  int OnShape(const BYTE* body, DWORD length) override;
  int FillRect(const BYTE* body) override;
  int ClipToPage() override;
  int ClipToPath(const VqPath* path) override;
  int ClipToPathEx(const VqPathEx* path) override;
  int ClipToRects(const SRect* rects, int count) override;
  int SaveClip() override;
  int RestoreClip() override;
  int StartPage(const BYTE* pageStart) override;
  int EndPage() override;
  int DrawDeviceBitmap(DeviceBitmapRecord* bitmap) override;
  int DrawDib(DibRecord* dib) override;
  int DrawJpeg(const ImagePlacement* placement, DWORD unread) override;
  int StoreFont(BYTE* description, int length) override;
  int AddEmbFaceName(LPCSTR uniqueName, LPCSTR ownName) override;
  int SetTextState(const BYTE* body, DWORD length) override;
  int DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                  WORD wideCount, const int* wideWidths, const WORD* glyphs) override;
  int DrawTextAnsi(LPCSTR text, int count, const SPoint* position, const int* widths) override;

  // --- Pieces of the operations, reachable for tests --------------------------
  // What `opcode` paints with the current pen and fill: 0 nothing, else the
  // opcode to paint (a stroke-and-fill reduced to the half that is there).
  BYTE GetPaintOpcode(BYTE opcode) const;
  // The dash of a pen style byte: runs of clear and set bits from bit 7.
  void SetDashFromStyle(BYTE style);
  // The fill colour of a brush reference; nothing for an unknown one.
  void SetFillBrush(DWORD reference);
  // The writer's font of font table entry `index`: -1 on failure.
  int GetPdfFont(int index);

 private:
  // IBookmarkOutput, for the bookmark placer.
  bool IsStopRequested() override;
  int AddOutline(LPCSTR title, LPCWSTR titleW, int page, int parent, int top, int paperHeight) override;
  int SendToSheet(const CBookmark& bookmark) override;

  [[nodiscard]] int ConvertEntry(int* pagesWritten);
  [[nodiscard]] int WriteEmptyPage();
  [[nodiscard]] int ApplyViewerSettings();
  // The thread's status record, locked; null (nothing locked) without one.
  PdfStatusRecord* LockStatus();
  void UnlockStatus();
  void StartStatus();
  void EndStatus(int result);
  void UpdateStatus(DWORD bytesDone);
  int HasPagesToWrite(LPCSTR path, const TocHeader* toc, int* jobs);

  // The writer's side of a drawing-state change: the fields its mask names.
  void WriteDrawState(const DrawState* change);
  [[nodiscard]] int FlushPendingClip();
  [[nodiscard]] int PaintPath(BYTE opcode, bool close, int fillMode);
  [[nodiscard]] int WritePath(const VqPath* path, bool* close);
  [[nodiscard]] int WritePathEx(const VqPathEx* path, bool* close);
  [[nodiscard]] int WriteSubpath(const VqSubpath& subpath, bool compact, POINT* figureStart, bool* close);
  [[nodiscard]] int FillWithBrush(DWORD brush, const RECT& rect);
  void DetectHeadingLevel();
  // A run of either kind of text record, written at its place.
  [[nodiscard]] int WriteTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths,
                                 LPCWSTR wide, WORD wideCount, const int* wideWidths, const WORD* glyphs);
  [[nodiscard]] int ShowReorderedGlyphs(POINT position, const WORD* glyphs, int count, const int* widths,
                                        const UINT* order);
  [[nodiscard]] int OfferHeading(const SPoint* position, LPCSTR ansi, LPCWSTR wide, const WORD* glyphs, int count);
  CandidateSource CurrentSource();

  // ApplyFontSubstitutes reads the settings file for every font; a
  // conversion asks for the same few faces on every page, so what it
  // answered is kept for the conversion (face and character set in,
  // face and character set out).
  struct SubstitutedFace {
    char face[LF_FACESIZE];
    BYTE charSet;
    char newFace[LF_FACESIZE];
    BYTE newCharSet;
  };
  void SubstituteFace(LOGFONTA& lf);

  CRegistryKey fontsKey_;
  std::vector<SubstitutedFace> substitutedFaces_;
  CConversionOptions options_;
  int jobBookmarkPending_ = 0;
  int headingLevel_ = 0;
  CBookmarkPlacer bookmarks_{this};
  CInstalledFontList installedFonts_;
  // Above 0: a clip is collected; 0: none pending; below 0: clip
  // operations write directly.
  int clipState_ = 0;
  // The writer has a page open.
  bool pageOpen_ = false;
  CVqClip pendingClip_;
  CPdfFile writer_;
  DWORD bytesTotal_ = 0;
  CWorkerThread* thread_ = nullptr;
  DWORD inputBytesDone_ = 0;
  DWORD finishingReserve_ = 0;
  DWORD pageCounters_[3] = {};
};
