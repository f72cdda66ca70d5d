// The printer graphics driver's device: one DriverPdev per device context
// the engine creates (DrvEnablePDEV), handed back to every hook through the
// device surface. It holds the job DEVMODE, the engine handles and the
// document being recorded.
//
// Everything a document needs from its start to its end (the job file, the
// record writer with its error flag and statistics, the page list, the
// bounds, the dispatcher connection, the names) lives in one
// DocumentState, so that DrvResetPDEV hands an open document to the new
// device by moving one pointer; the job DEVMODE, the palette and the engine
// handles stay with their device.
//
// Ownership: the device owns its document state, its work buffers and its
// palette (EngDeletePalette in ReleasePdevResources). The engine owns the surface
// handle's object; the device deletes the surface in DrvDisableSurface.
// Threads: the engine calls a device's hooks one at a time; nothing here is
// locked.
#pragma once

#include <memory>

#include "driver/graphics/CPageList.h"
#include "driver/graphics/CRecordWriter.h"
#include "driver/graphics/FontTable.h"
#include "driver/graphics/PathEncoder.h"
#include "driver/interface/CDispatcherConnection.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/base/error.h"
#include "platform/ddi/winddi.h"
#include "support/system/files/File.h"
#include "support/system/paper/Xdm.h"

constexpr WORD kPdevSignature = 0x5156;
// The size of the clip work buffer made with the device.
constexpr DWORD kClipEnumBufferSize = 128004;
constexpr int kDocumentNameSize = 256;

// The fields of OpDrawState, by their mask bits, in the order they are
// written.
constexpr WORD kDrawStateEndCap = 0x8000;
constexpr WORD kDrawStateJoin = 0x4000;
constexpr WORD kDrawStateMiterLimit = 0x2000;
constexpr WORD kDrawStatePenWidthWord = 0x1000;
constexpr WORD kDrawStatePenColor = 0x0080;
constexpr WORD kDrawStatePenMix = 0x0040;
constexpr WORD kDrawStatePenWidthByte = 0x0020;
constexpr WORD kDrawStateLineStyle = 0x0010;
constexpr WORD kDrawStateBrushColor = 0x0008;
constexpr WORD kDrawStateFillMix = 0x0004;
constexpr WORD kDrawStateFillMode = 0x0002;

// The text-state fields a page has written (their bits are those of
// OpTextState, formats/spool/TextRecords.h).
struct TextStateValues {
  DWORD fontId = 0;
  DWORD textColor = 0;
  DWORD backColor = 0;
  DWORD codePage = 0;
  BYTE backMode = 0;
};

// The values of the drawing-state fields. The two pen-width bits are one
// value, and so are the two mix bits.
struct DrawStateValues {
  BYTE endCap = 0;
  BYTE join = 0;
  FLOAT miterLimit = 0;
  WORD penWidth = 0;
  DWORD penColor = 0;
  BYTE mix = 0;
  BYTE lineStyle = 0;
  DWORD brushColor = 0;
  BYTE fillMode = 0;
};
// The last clip written: the whole page, or a list of rectangles.
enum class ClipKind : DWORD { WholePage = 1, Path = 2, Rectangles = 3 };

// A path the path escapes captured, shared by the current escape path and
// the saved ones that refer to it (one block may be both, and saved twice).
struct EscapePath {
  std::vector<BYTE> body;  // the path body of PathEncoder.h
  PathSummary summary;
  // Set by CLIP_INCLUSIVE: the path is the clip of every drawing while it is
  // current, written again where a page starts with the whole page as clip.
  bool clip = false;
};
// The most escape paths CLIP_TO_PATH saves.
constexpr size_t kMaxSavedEscapePaths = 8;

// The path escapes' state of one document.
struct EscapePathState {
  DWORD depth = 0;  // open BEGIN_PATHs; the path hooks capture while above 0
  std::shared_ptr<EscapePath> current;
  std::vector<std::shared_ptr<EscapePath>> saved;
};

struct DocumentState {
  bool started = false;
  DWORD pageFirstRecord = 0;  // stream offset after the open page's start record; 0: no page open
  DWORD jobId = 0;
  // Names the document in the font and brush records written in it: unlike
  // the job id (which may be 0), never 0 and never the same for two
  // documents of the process.
  DWORD serial = 0;
  DWORD pagesEnded = 0;
  SRect pageRect = {};
  SRect pageBounds = kEmptyContentRect;
  SRect portraitBounds = kEmptyContentRect;
  SRect landscapeBounds = kEmptyContentRect;
  CRecordWriter writer;  // stream offset, last record, statistics, the error flag
  // The last rectangle fill written (to drop a repeat).
  bool lastFillValid = false;
  SRect lastFillRect = {};
  BYTE lastFillRop = 0;
  // Drawing-state fields written on the open page, and their values.
  // (the pen width is valid under kDrawStatePenWidthWord, the mix under
  // kDrawStateFillMix, whichever form was written).
  WORD drawStateValid = 0;
  // Text-state fields written on the open page, and their values.
  BYTE textStateValid = 0;
  TextStateValues textState;
  DrawStateValues drawState;
  // The path being encoded (reused for every path and clip path).
  std::vector<BYTE> pathBody;
  // The last clip written, as its record's body.
  ClipKind lastClipKind = ClipKind::WholePage;
  std::vector<BYTE> lastClip;
  // The clip being built (a path body or the rectangles).
  std::vector<BYTE> clipBody;
  CPageList pages;
  TocPageEntry* openPage = nullptr;
  std::unique_ptr<File> file;
  CDispatcherConnection dispatcher;
  WCHAR documentName[kDocumentNameSize] = {};
  WCHAR printToFile[MAX_PATH] = {};
  // The string-pair blocks of PASSTHROUGH, oldest first; each becomes one
  // OpEmbFaceNames of this document's trailer, newest first.
  std::vector<std::vector<WCHAR>> passThrough;
  EscapePathState escape;
};

struct DriverPdev {
  WORD signature = kPdevSignature;
  std::unique_ptr<DocumentState> document;
  // Work buffers for clips and fonts (path bodies grow in the document
  // state).
  std::unique_ptr<BYTE[]> clipEnumBuffer;
  std::unique_ptr<FontTableNode> fontTableNode;
  HPALETTE palette = nullptr;
  WCHAR printerName[MAX_PATH] = {};
  XDM devMode = {};
  HANDLE printer = nullptr;
  HDEV engineDevice = nullptr;
  HSURF surface = nullptr;

  CRecordWriter& Writer() { return document->writer; }
  bool Failed() const { return document->writer.Failed(); }
  void SetFailed() { document->writer.SetFailed(); }
};

// Whether this module's devices send their output into the print job
// through the engine (the road of a driver that cannot write files: a
// pre-file header, the stream with fix-up lists, no dispatcher, no job
// file) instead of writing job files. Chosen once by the module that holds
// the driver, before its first device.
bool KernelRoad();
void SetKernelRoad(bool on);

// Allocates a device's document state and work buffers; false when memory
// is short (last error ERROR_NOT_ENOUGH_MEMORY; what was made is freed).
[[nodiscard]] bool AllocatePdevResources(DriverPdev& pdev);
// Ends an open document as failed (file deleted, dispatcher job aborted)
// and frees the document state, the work buffers and the palette; the
// record itself and its signature stay.
void ReleasePdevResources(DriverPdev& pdev);

// The device behind a surface, or null: no surface, not the device surface
// (iType not STYPE_DEVICE), no device record or a record without the
// signature; also null when the error flag is set and errors are not
// tolerated, and when a page is required and none is open.
[[nodiscard]] DriverPdev* ValidatePdev(SURFOBJ* surface, bool pageNotRequired, bool errorTolerated);

// The resolution and geometry of the job DEVMODE, in dots.
int PdevResolution(const DriverPdev& pdev);

// Runs a hook's body as every working hook runs: a C++ exception that
// escapes it (the engine's objects may throw) sets last error
// ERROR_GEN_FAILURE and gives `failure`; a hook whose result is a failure
// sets the device's error flag when `marksDocument` (drawing, page and
// document-start hooks).
template <class Result, class Body>
Result RunHook(DriverPdev* pdev, Result failure, bool marksDocument, Body body) {
  Result result = failure;
  try {
    result = body();
  } catch (...) {
    SetLastError(ERROR_GEN_FAILURE);
    result = failure;
  }
  if (result == failure && marksDocument && pdev != nullptr && pdev->document) pdev->SetFailed();
  return result;
}
