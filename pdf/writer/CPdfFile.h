// CPdfFile: the PDF writer. Writes one document front to back into one
// output file: the header with its version digits, the information
// dictionary, the pages and their content streams, and at the finish the
// page tree, the catalog, the outlines, the viewer preferences, the open
// action, the encryption dictionary, the cross-reference table and the
// trailer.
//
// Calling order: Open, the viewer settings, then per page StartPage ...
// EndPage with drawing in between, then Finish; after any failure Abort,
// which deletes the output. Open may be called again for the next document.
//
// Units: drawing calls take device units of the recorded job (converted to
// points, y flipped at the media box top) or points (the *Pt forms). PDF
// levels are WORDs, major << 8 | minor; 0 = automatic.
//
// Ownership: the writer owns its output file, its temporary image file and
// its tables. The output is written under a temporary name in the target's
// folder and takes the target's name (replacing a file of that name) only
// when Finish has completed it, so that a document cut short, by a failure
// or by a process that dies, never stands under the target's name. The
// partial file is deleted by Abort (and by a failed Open) and by the
// destruction of a writer whose document was not finished; the temporary
// image file is deleted by Finish, Abort and the destructor.
//
// Every operation returns non-zero for success and 0 for failure unless
// said otherwise; file failures have been reported by the file layer, and
// the writer writes nothing more after one. One thread uses a writer; the
// two process-wide flags are plain values read by that thread. The writer
// deflates each page's content stream on a thread of its own while the
// next page is drawn, and writes it, with what followed it, when the next
// page ends or the document is finished; the file comes out byte for byte
// as if each page had been written whole at its end.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/spool/ImageRecords.h"
#include "pdf/writer/CBufferedFile.h"
#include "pdf/writer/CContentDeflater.h"
#include "pdf/writer/CPdfImageCache.h"
#include "pdf/writer/CPdfStream.h"
#include "pdf/writer/CWordSpacings.h"
#include "pdf/writer/LinkStyle.h"
#include "pdf/writer/PdfGraphicsState.h"
#include "pdf/writer/PdfImage.h"
#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/logfont.h"
#include "platform/mfc/cstring.h"
#include "support/base/CMd5.h"
#include "support/gdi/CScreenDC.h"
#include "support/gdi/OwnedGdi.h"

class CPdfOptions;
class CPdfFont;
class PdfGlyphRun;

// One link annotation of the page being written.
struct PdfLink {
  // The link area in points: x0, y0, x1, y1.
  double Box[4];
  // The writer's link style when the link was added.
  LinkStyle Style;
  DWORD Flags;
  // The web or mail address.
  CStringA Address;
  // Given at the end of the page; -1 before.
  int AnnotationObject;
  int ActionObject;
};

class CPdfFile {
 public:
  // Called by Finish as (step, steps, context); 0 cancels the finish.
  typedef int (*ProgressFunction)(DWORD step, DWORD steps, void* context);

  static constexpr WORD kLevel12 = 0x0102;
  static constexpr WORD kLevel13 = 0x0103;
  static constexpr WORD kLevel14 = 0x0104;
  static constexpr WORD kLevel15 = 0x0105;
  // "q" levels a page may have open; a deeper save is refused.
  static constexpr int kMaxSaveDepth = 4;
  // ProcSet bits of a page.
  static constexpr DWORD kProcSetPdf = 0x01;
  static constexpr DWORD kProcSetText = 0x02;
  static constexpr DWORD kProcSetImageB = 0x04;
  static constexpr DWORD kProcSetImageC = 0x08;
  static constexpr DWORD kProcSetImageI = 0x10;

  // Process-wide: set while conversions run unattended (no level question),
  // and once the level question has been asked (cleared whenever the user
  // picks a PDF level).
  static int Unattended;
  static int LevelQuestionAsked;
  // Process-wide: whether Adobe Type Manager is there (the result of
  // InitATMClient at start-up), and whether the user accepted Type 1 fonts
  // (asked once, never while unattended).
  static int AtmAvailable;
  static int Type1Accepted;

  // The metrics of the selected font at the current font size, in points.
  struct FontMetricsPoints {
    double ascent;
    double descent;
    double lineSpacing;
    double underlinePosition;
  };

  CPdfFile();
  virtual ~CPdfFile();
  CPdfFile(const CPdfFile&) = delete;
  CPdfFile& operator=(const CPdfFile&) = delete;

  // --- Document ---------------------------------------------------------
  // Creates the output (under a temporary name beside `path`, see above)
  // and the temporary image file, computes the document ID (of `path`) and,
  // with encryption, the keys, and writes the header and the information
  // dictionary. On failure nothing is left on disk.
  [[nodiscard]] int Open(LPCTSTR path, const CPdfOptions& options);
  // Completes the document (see the header comment) and gives it the
  // target's name; the output is closed also after a failure, which leaves
  // the partial file on disk for Abort and the target as it was.
  [[nodiscard]] int Finish(ProgressFunction progress, void* context);
  // Closes and deletes the output and the temporary file, quietly.
  int Abort();
  // Declares that the document needs at least `level`. Automatic level: the
  // header's version digits are patched in place. Fixed level: asks once per
  // process (resource string kStrRaisePdfLevel, unless unattended) whether to
  // switch to automatic; otherwise 0 when the fixed level is too low.
  [[nodiscard]] int RequireLevel(WORD level);
  WORD GetPdfLevel() const { return fixedLevel_ ? fixedLevel_ : requiredLevel_; }
  WORD GetRequiredLevel() const { return requiredLevel_; }
  WORD GetWrittenLevel() const { return writtenLevel_; }
  // Bits; 0 without encryption.
  int GetKeyLength() const { return keyLength_; }
  // The number of finished pages: the index of the page being written.
  int GetPageIndex() const { return pageCount_; }
  // The 16-byte document ID.
  const BYTE* GetDocumentId() const { return documentId_; }
  DWORD GetSubsetTagCounter() const { return subsetTagCounter_; }

  // --- Objects ----------------------------------------------------------
  // The next free object number, taken.
  int ReserveObject() { return nextObject_++; }
  // Records the current position of the output (or of `file`) as the
  // offset of `number` (a negative number takes the next one) and writes
  // "n 0 obj\n"; returns the number, -1 on failure. Objects begun in the
  // temporary image file are relocated when EndPage appends it.
  [[nodiscard]] int BeginObject(int number);
  [[nodiscard]] int BeginObjectIn(CBufferedFile& file, int number);
  [[nodiscard]] int EndObject();
  [[nodiscard]] int EndObjectIn(CBufferedFile& file);
  DWORD GetObjectOffset(int number) const;
  int GetObjectCount() const { return nextObject_; }
  // Nothing for an empty value; else "/name ", the value as a PDF string
  // (encrypted with `key` when it is not empty) and "\n".
  [[nodiscard]] int WriteInfoEntry(LPCSTR name, LPCSTR value, const CStringA& key);
  [[nodiscard]] int StepProgress();

  CBufferedFile& GetOutput() { return output_; }
  CPdfStream& GetOutputStream() { return outputStream_; }
  CBufferedFile& GetTempFile() { return tempFile_; }
  CPdfStream& GetTempStream() { return tempStream_; }

  // --- Viewer settings (after Open, before the pages) ---------------------
  // Mode 0 none, 1 UseOutlines, 2 UseThumbs, 3 UseOC (needs 1.5).
  int SetPageMode(int mode);
  // Kind 1 one page, 2 two pages; continuous; first page left.
  void SetPageLayout(int kind, int continuous, int firstPageLeft);
  // Needs 1.4 when on.
  int SetDisplayDocTitle(int on);
  void SetFullScreen(int on) { fullScreen_ = on; }
  void SetHideMenubar(int on) { hideMenubar_ = on; }
  void SetHideToolbar(int on) { hideToolbar_ = on; }
  void SetHideWindowUI(int on) { hideWindowUI_ = on; }
  void SetCenterWindow(int on) { centerWindow_ = on; }
  void SetFitWindow(int on) { fitWindow_ = on; }
  void SetOpenPage(int pageIndex) { openPage_ = pageIndex; }
  // Kind 0 XYZ, 1 FitH, 2 FitV, 3 Fit, 4 XYZ with zoom `value` percent;
  // for 1-3 a non-zero value selects the bounding-box form.
  void SetOpenAction(int kind, int value);
  void SetOutlinesOpen(int on) { outlinesOpen_ = on; }
  // Selects the previous font back into the measuring DC and deletes the
  // measuring fonts, when there are any.
  void ReleaseMeasureFont();

  // --- Fonts (CPdfFileFonts.cpp) --------------------------------------------
  // The font of the description's key (MakeFontKey; an "@" face is a font
  // of its own): a font found again takes the embedding mode given now; a
  // new one takes the embedded face name the map gives for its face, else
  // the map's entry for the given name, else the given name. The font
  // number; -1 when memory is short (reported).
  [[nodiscard]] int AddFont(const LOGFONTA& font, int embed, LPCSTR embeddedFaceName);
  // A later pair for the same face replaces the earlier one.
  int MapEmbeddedFaceName(LPCSTR faceName, LPCSTR embeddedFaceName);
  int SetTextCodePage(int codePage);
  int GetTextCodePage() const { return textCodePage_; }
  // Realises font `index` on the measuring DC at an em of 1000 units (its
  // description with height -1000 and width 0; on NT 4.0 a character set
  // above 2 becomes DEFAULT_CHARSET), copied to `out` when given; refreshes
  // the metrics in points at the current font size; decides the font's
  // type the first time (Type 1 only with Adobe Type Manager, after the
  // user's Yes); loads its TrueType data and its code page. 1, or 0 after
  // a report (a declined Type 1 question reports nothing).
  [[nodiscard]] int SelectMeasuringFont(int index, LOGFONTA* out);
  // Notes font `index` (sub-font `subFont`, -1 the font itself) as used on
  // the page, once.
  void AddPageFont(int index, int subFont);
  int GetFontCount() const { return static_cast<int>(fonts_.size()); }
  CPdfFont* GetFont(int index) const;
  // The fonts of the page: index << 16 | sub-font (0xFFFF the font itself).
  const std::vector<DWORD>& GetPageFonts() const { return pageFonts_; }
  const FontMetricsPoints& GetFontMetricsPts() const { return fontMetricsPts_; }
  CMetricsDC& GetMeasuringDC() { return measureDC_; }

  // --- Font objects (CPdfFileFontWriter.cpp) ---------------------------------
  // Writes every font that a page refers to (and its sub-fonts that one
  // does): the dictionary, the widths, the descriptor and, when embedded,
  // the subset program; sub-fonts with a six-letter subset tag and a
  // ToUnicode map. One progress step per font. 0 stops the finish.
  [[nodiscard]] int WriteFonts();
  // Font `index`: with `subFont` -1 the font itself and then its sub-fonts;
  // else that sub-font alone. A font or sub-font no page referred to has no
  // object number and writes nothing.
  [[nodiscard]] int WriteFont(CPdfFont* font, int index, int subFont);
  // The six-letter tag of the next sub-font (AAAAAA for 0, base 26, the most
  // significant letter first); the counter restarts at 0 after 26^6 - 1 and
  // then advances by one.
  static CStringA NextSubsetTag(DWORD* counter);

  // --- Text (CPdfFileText.cpp, CPdfFileGlyphs.cpp) -----------------------------
  // The recorded text state, stored without writing: font `index`, height
  // in device units (the size in points), escapement in tenths of a
  // degree; with both extents given and different, the horizontal and
  // vertical scales are requested / natural (width, height), else 1.
  void SetFont(int index, int height, int escapement, const SIZE* requested, const SIZE* natural);
  // The wanted font, sub-font (-1 the font itself), size in points, angle
  // and scales (two doubles, horizontal then vertical; null for 1 and 1).
  // With `write`, writes "Tf" when font, sub-font or size change (and notes
  // the font on the page and selects it on the measuring DC), a new text
  // object with a text matrix when angle, scales or simulated italic
  // change (`justOpened`: the text object was opened just now), and the
  // render mode. A vertical ("@") face at 2700 is shown at 2700 through the
  // font itself and upright through its sub-fonts. 0 when the font does not
  // exist or a write fails.
  [[nodiscard]] int SetFontEx(int index, int subFont, double size, double angle, const double* scales, bool justOpened,
                              bool write);
  // The wanted escapement and its sine and cosine (snapped to the axes).
  void SetTextAngle(double angle);
  // "x y TD" relative to the written position, with `write`.
  [[nodiscard]] int SetTextPos(double x, double y, bool write);
  // "Tc" and "Tr" when the written value differs, with `write`.
  [[nodiscard]] int SetCharSpacing(double spacing, bool write);
  [[nodiscard]] int SetRenderMode(int mode, bool write);
  // A run of glyph ids at a device point with each glyph's advance in
  // device units (required; null fails).
  [[nodiscard]] int ShowTextW(POINT point, const WORD* glyphs, int count, const int* advances);
  // A run of glyph ids at (x, y) in points with each glyph's advance in
  // points: split into pieces that the font's own codes or its sub-fonts
  // can show, each written at its own place; with automatic links, web and
  // mail addresses in the font's own pieces get a link (and their colour
  // and underline by the link style). The wanted colours, line width and
  // dash are set back afterwards. 0 when the font cannot be selected, a
  // glyph gets no code, or a write fails (the content stays where it
  // stopped).
  [[nodiscard]] int ShowGlyphs(double x, double y, const WORD* glyphs, int count, const double* advances);
  // Zero-terminated single-byte codes of the current font and sub-font at
  // (x, y) in points, one advance in points per code: simulated bold and
  // italic where the font lacks them, the position, then the codes with
  // the character spacing that puts each character where its advance says
  // (the last code's own advance is not corrected). 0 on a write failure.
  [[nodiscard]] int ShowString(double x, double y, const BYTE* codes, const double* advances);
  // The font of the wanted font index; null when there is none.
  CPdfFont* GetCurrentFont() const;

  // --- Links (CPdfFileLinks.cpp) ---------------------------------------------------
  // Automatic links on or off; on takes a copy of `style`, or, without one,
  // a solid black border one point wide.
  void SetAutoLinks(int on, const LinkStyle* style);
  int GetAutoLinks() const { return autoLinks_; }
  const LinkStyle& GetLinkStyle() const { return linkStyle_; }
  // A link of the current page over `box` (x0, y0, x1, y1 in points) to
  // `address`, with the current style. `unused` is not read. Returns 1.
  int AddLink(const double box[4], LPCSTR address, int unused);
  // The links of the current page, emptied at each page start.
  const std::vector<PdfLink>& GetPageLinks() const { return pageLinks_; }

  // --- Strings ------------------------------------------------------------
  // Writes an 8-bit text as a PDF string; `key` empty: no encryption.
  [[nodiscard]] int ConvertTextToPdf(LPCSTR text, const CStringA& key);
  // Writes a UTF-16 text as a UTF-16 literal, encrypted with a key.
  [[nodiscard]] int ConvertTextToPdfW(LPCWSTR text, const CStringA& key);

  // --- Security -------------------------------------------------------------
  // Byte strings of the standard security handler for this document.
  static CStringA PadPassword(const CStringA& password);
  CStringA ComputeOwnerValue() const;
  CStringA ComputeFileKey() const;
  CStringA ComputeUserValue() const;
  // Empty without encryption.
  CStringA GetObjectKey(int number) const;
  int GetPermissions() const { return permissions_; }

  // --- Outlines ---------------------------------------------------------------
  // Adds an outline item (title UTF-16 or, failing that, 8-bit; page index,
  // possibly of a page not started yet; parent index or -1; y in device
  // units from the top of a page `height` units high, 0 = top). Returns its
  // index.
  int AddOutline(LPCSTR title, LPCWSTR titleW, int page, int parent, int y, int height);
  int GetOutlineCount() const { return static_cast<int>(outlines_.size()); }

  // --- Images (CPdfFileImages.cpp) ----------------------------------------------
  // The three image records, placed at `destination` (device units) with
  // raster operation `rop` (a ROP3 index): identical images drawn again
  // reuse the first one's object (the image cache); two-colour images drawn
  // with a transparent operation become stencil masks, deeper ones drawn
  // with SRCAND or SRCPAINT get a colour-key mask when the document may be
  // PDF 1.3; the page's colour class follows the colours drawn.
  //
  // Sizes and palettes are checked against the bytes the record holds
  // before anything is allocated or written; an image that cannot be
  // placed is reported and fails (0), as does a failed write.
  //
  // A device bitmap of 1 bit with its two colours (`palette`, the text and
  // background colours) or of 24 bits (red, green, blue in memory order),
  // rows of widthBytes bytes; 0 for other depths, which carry no colours.
  // When the source rectangle starts at column 0 the bitmap is cut at its
  // right edge (never wider than the bitmap). Its rows are packed in place.
  [[nodiscard]] int DrawDeviceBitmap(BYTE rop, const RECT& source, const RECT& destination, DeviceBitmapRecord* bitmap,
                                     const RGBQUAD* palette);
  // A DIB: `dib` holds the header and colour table (dibLength bytes from
  // `dib`), `bits` the rows (bitsSize bytes): those of the record or a
  // re-encoded copy. Uncompressed (BI_RGB) of 1, 4, 8, 16, 24 or 32 bits, or
  // BI_BITFIELDS of 16 or 32 bits; bottom-up or, with a negative height,
  // top-down. Its colour table, pixels and rows are rewritten in place;
  // 16-bit pixels are converted into a copy. Run-length bits must have
  // been expanded. The whole bitmap is placed.
  [[nodiscard]] int DrawDib(BYTE rop, const RECT& destination, DibRecord* dib);
  // The `length` bytes at the file's position are a JPEG stream (grey or
  // colour), placed as it is after its header has been read; the file is
  // left after them.
  [[nodiscard]] int DrawJpeg(BYTE rop, const RECT& destination, HANDLE file, DWORD length);
  // Places an image at (x0, y0, x1, y1) in points (x0, y0 the upper left
  // corner): writes its object into the temporary image file unless the
  // cache holds it, lists it on the page and writes its placement.
  [[nodiscard]] int WriteImage(BYTE rop, const double placement[4], const PdfImage& image);
  // Process-wide: the bytes of image data a document's image cache may
  // hold (the ImageCacheSize setting).
  static DWORD ImageCacheSize;
  static constexpr DWORD kDefaultImageCacheSize = 1000000;
  const CPdfImageCache& GetImageCache() const { return imageCache_; }

  // The tables the page resources are written from: NewImageObject takes
  // the next image number and reserves its object; returns the object
  // number and gives the image number.
  [[nodiscard]] int NewImageObject(int* imageNumber);
  // Lists an image as used on the current page (once).
  void AddPageImage(int imageNumber);
  void AddProcSet(DWORD bits) { procSet_ |= bits; }

  // --- Pages --------------------------------------------------------------------
  // Paper and page (printable) rectangles in device units at `resolution`
  // units per inch; the page's left and top place device (0, 0) on the paper.
  [[nodiscard]] int StartPage(const RECT& paper, const RECT& page, WORD resolution);
  [[nodiscard]] int EndPage();
  double DeviceToPoints(int value) const;
  void DevicePointToPdf(POINT point, double* x, double* y) const;
  // x0, y0 from the left and top edges, x1, y1 from the right and bottom.
  void DeviceRectToPdf(const RECT& rect, double box[4]) const;
  const double* GetPageBox(int pageIndex) const;

  // Path construction in device units and in points.
  int MoveTo(POINT point);
  int LineTo(POINT point);
  int CurveTo(const POINT points[3]);
  int Rectangle(const RECT& rect, bool endOfLine);
  int Ellipse(const RECT& rect);
  int MoveToPt(double x, double y);
  int LineToPt(double x, double y);
  int CurveToPt(double x1, double y1, double x2, double y2, double x3, double y3);
  int RectanglePt(double x, double y, double width, double height, bool endOfLine);
  // (x, y) the lower-left corner.
  int EllipsePt(double x, double y, double width, double height);
  // The part of the ellipse in `box` from where the line from its centre
  // to `start` meets it, counterclockwise as seen on the page, to where the
  // line to `end` meets it (the whole ellipse when they meet it at one
  // point), as curves; a pie starts at the centre and runs to the arc.
  // Neither closes the figure.
  enum class ArcKind { Arc, Pie };
  int EllipticArc(const RECT& box, POINT start, POINT end, ArcKind kind);
  // A rectangle whose corners are quarters of an ellipse of `corner`
  // (width and height, device units; at most the rectangle's), closed.
  int RoundRectangle(const RECT& box, SIZE corner);
  // Fill mode 1 even-odd, anything else nonzero winding.
  int Fill(int fillMode);
  int Stroke(bool close);
  int FillStroke(bool close, int fillMode);
  int FillRectangle(const RECT& rect);

  // Graphics state: each setter stores the wanted value; with `write` it
  // writes at once when the value differs from the written state.
  int SetLineCap(int cap, bool write = false);
  int SetLineJoin(int join, bool write = false);
  int SetMiterLimit(double limit, bool write = false);
  void SetLineWidth(int width);
  int SetLineWidthPt(double width, bool write = false);
  void SetDash(int on, int off, int phase);
  int SetDashPt(double on, double off, double phase, bool write = false);
  int SetStrokeColor(COLORREF color, bool write = false);
  int SetFillColor(COLORREF color, bool write = false);
  void SetBrushColor(COLORREF color) { wanted_.BrushColor = color; }
  void SetTextColor(COLORREF color) { wanted_.TextColor = color; }
  // Writes what the next graphics (or, with `text`, text) operator needs.
  int SyncGraphicsState(bool text);
  const PdfGraphicsState& GetWantedState() const { return wanted_; }
  const PdfGraphicsState& GetWrittenState() const { return written_; }
  int GetSaveDepth() const { return saveDepth_; }

  // "q" / "Q". A save beyond kMaxSaveDepth levels and a restore at depth 0
  // are refused: 0, nothing written.
  int SaveState();
  int RestoreState();
  // The clip lives in its own level: the previous clip level is closed and
  // a new one opened. No rectangles: the clip is removed. Outside a page
  // nothing is done.
  int ClipToRects(const RECT* rects, int count, int fillMode);
  int ResetClip() { return ClipToRects(nullptr, 0, 2); }
  // Clipping to a path: BeginClipPath opens the clip level before the
  // caller builds the path, ClipToCurrentPath then writes the clip
  // operator; without BeginClipPath first it is refused, since no level
  // change may stand inside a path.
  int BeginClipPath();
  int ClipToCurrentPath(int fillMode);

  // Text objects: the wanted flag; with `write` "BT" / "ET" when needed.
  int BeginText(bool write);
  int EndText(bool write);

  // Page colour class: 0 black and white, 1 grey, 2 colour.
  void ClassifyRgb(BYTE red, BYTE green, BYTE blue);
  void ClassifyColor(COLORREF color);
  int GetColorClass() const { return colorClass_; }

 private:
  struct MeasureFont {
    OwnedFont handle;
    FontMetricsPoints em = {};
    bool hasMetrics = false;
  };
  struct OutlineItem {
    std::u16string title;
    int page = -1;
    double top = 0;
    int y = 0;
    int height = 0;
    int parent = -1;
    int previous = -1;
    int next = -1;
    int first = -1;
    int last = -1;
    int count = 0;
  };

  void ResetTables();
  [[nodiscard]] int CreateFiles(LPCTSTR path);
  void ComputeDocumentId(LPCTSTR path, const CPdfOptions& options, const SYSTEMTIME& now);
  [[nodiscard]] int SetUpEncryption(const CPdfOptions& options);
  [[nodiscard]] int WriteHeaderAndInfo(const CPdfOptions& options, const SYSTEMTIME& now);
  [[nodiscard]] int PatchVersionDigits();
  [[nodiscard]] int AskToRaiseLevel(WORD level);

  [[nodiscard]] int WritePageTree();
  [[nodiscard]] int WriteCatalog(int* outlineRoot, int* viewerPrefs, int* openAction);
  [[nodiscard]] int WriteViewerPreferences(int number);
  [[nodiscard]] int WriteOpenAction(int number);
  [[nodiscard]] int WriteEncryptionDictionary(int number);
  [[nodiscard]] int WriteCrossReference();
  [[nodiscard]] int WriteTrailer(DWORD xrefPosition, int encryptObject);
  LPCSTR PageModeName() const;
  LPCSTR PageLayoutName() const;
  CStringA OpenActionDestination() const;
  int OpenActionPageIndex() const;

  double ComputeOutlineTop(int page, int y, int height) const;
  [[nodiscard]] int WriteOutlines(int root);
  [[nodiscard]] int WriteOutlineItem(int index, int root, int base, int actions);

  // Images (CPdfFileImages.cpp).
  [[nodiscard]] int ReportBadImage(LPCSTR detail);
  // Raises the colour class by the colours an image's pixels use (rows
  // `rowBytes` apart).
  void ScanImageColours(const PdfImage& image, DWORD rowBytes);
  // The form of an image from the raster operation: the stencil of a
  // two-colour image (palette and operation changed as drawn, the painting
  // colour set) and the colour-key mask of a deeper one (with the palette
  // run it keys out, `range`).
  void TwoColourForm(BYTE* rop, BYTE palette[6], BYTE* form);
  void ColourKeyForm(BYTE rop, const PdfImage& image, BYTE* form, int range[2]);
  [[nodiscard]] int WriteImageObject(const PdfImage& image, BYTE form, const int range[2], int* imageNumber);
  [[nodiscard]] int WritePlacement(const double placement[4], bool bottomUp, int imageNumber);

  [[nodiscard]] int BeginPageContent();
  // `annotsObject` gets the number of the page's annotation array, or -1
  // when the page has no links.
  [[nodiscard]] int WritePageObject(int* annotsObject);
  [[nodiscard]] int AppendTempFile();
  // Ends the page's content stream: hands its data to the content deflater
  // and holds the output behind it, or, when it cannot be handed over, ends
  // it at once.
  [[nodiscard]] int EndPageContent();
  // Writes the content stream handed over for the page before, then what
  // the output held behind it; 1 when nothing was handed over.
  [[nodiscard]] int LandHandedContent();
  // Forgets a handed-over content stream (after a failure or when giving up).
  void DropHandedContent();
  // Link annotations (CPdfFileLinks.cpp), after the page object.
  [[nodiscard]] int WritePageLinks(int arrayObject);
  [[nodiscard]] int WriteLinkAnnotation(const PdfLink& link);
  [[nodiscard]] int WriteLinkAction(const PdfLink& link);
  [[nodiscard]] int WriteNumbers(std::initializer_list<double> values, LPCSTR suffix);
  [[nodiscard]] int WritePageFonts();

  // Text (CPdfFileText.cpp, CPdfFileGlyphs.cpp).
  [[nodiscard]] int WriteTextMatrix(double x, double y);
  [[nodiscard]] int ShowCodes(const BYTE* codes, const double* advances);
  void MeasureCodes(CPdfFont* font, const BYTE* codes, const double* advances);
  [[nodiscard]] int SplitGlyphs(CPdfFont* font, double x, double y, const WORD* glyphs, int count,
                                const double* advances, std::vector<PdfGlyphRun>* pieces);
  [[nodiscard]] int WritePiece(CPdfFont* font, const PdfGlyphRun& piece);
  [[nodiscard]] int WriteLinkedPiece(const PdfGlyphRun& piece, COLORREF textColor);
  [[nodiscard]] int ShowPart(const PdfGlyphRun& piece, int first, int count, double x, double y);
  [[nodiscard]] int UnderlineLink(double x, double y, double width);

  // Font objects (CPdfFileFontWriter.cpp).
  struct FontObject;
  [[nodiscard]] int WriteFontDictionary(CPdfFont* font, int index, int subFont, FontObject* object);
  [[nodiscard]] int WriteWidths(CPdfFont* font, int subFont, FontObject* object);
  [[nodiscard]] int WriteFontDescriptor(CPdfFont* font, int subFont, FontObject* object);
  [[nodiscard]] int WriteBaseFontProgram(CPdfFont* font, int fontFile);
  [[nodiscard]] int WriteSubFontPrograms(CPdfFont* font, int subFont, const FontObject& object);
  [[nodiscard]] int WriteToUnicode(CPdfFont* font, int subFont, const FontObject& object);
  [[nodiscard]] int WriteFontFile(int number, const BYTE* data, DWORD size);
  // A font with CFF outlines: reads its table once (the font selected on
  // the measuring DC); false when it has none this can read.
  [[nodiscard]] bool LoadCffProgram(CPdfFont* font, int index);
  // The CIDFont of a sub-font of such a font, and its code-to-CID CMap.
  [[nodiscard]] int WriteCidFont(CPdfFont* font, int subFont, FontObject* object);
  [[nodiscard]] int WriteCodeCMap(CPdfFont* font, int subFont, const FontObject& object);
  [[nodiscard]] int WriteCffProgram(CPdfFont* font);
  [[nodiscard]] int WriteRectanglePath(const RECT& rect, LPCSTR suffix);
  [[nodiscard]] int WritePath(LPCSTR text);

  // Document tables.
  std::vector<DWORD> offsets_;
  int nextObject_ = 1;
  std::vector<DWORD> pageObjects_;
  std::vector<double> pageBoxes_;  // four per page
  int pageCount_ = 0;
  std::vector<int> tempFileObjects_;
  std::vector<int> imageObjects_;  // image n at n - 1
  std::vector<int> pageImages_;
  CPdfImageCache imageCache_;
  std::vector<OutlineItem> outlines_;
  int outlineFirst_ = -1;
  int outlineLast_ = -1;
  int outlineVisible_ = 0;
  int outlinesOpen_ = 0;
  DWORD subsetTagCounter_ = 0;
  int catalogObject_ = -1;
  int infoObject_ = -1;
  int pagesObject_ = -1;

  // Files.
  CString target_;  // the name the output takes when complete
  CBufferedFile output_;
  CPdfStream outputStream_;
  // The content stream of the page before, deflated on its own thread
  // while the output holds what came after it; the objects whose offsets
  // were taken while holding move when it lands.
  CContentDeflater contentDeflater_;
  int handedLengthObject_ = 0;
  CStringA handedKey_;
  std::vector<int> heldObjects_;
  CBufferedFile tempFile_;
  CPdfStream tempStream_;
  int nesting_ = 0;

  // Page.
  RECT paper_ = {};
  RECT page_ = {};
  WORD resolution_ = 72;
  double pageBox_[4] = {};
  int pageObject_ = -1;
  int contentObject_ = -1;
  int lengthObject_ = -1;
  DWORD procSet_ = 0;
  int colorClass_ = 0;
  PdfGraphicsState wanted_;
  PdfGraphicsState written_;
  int saveDepth_ = 0;
  PdfGraphicsState saveStack_[kMaxSaveDepth];
  bool clipPathPending_ = false;
  std::vector<PdfLink> pageLinks_;
  int autoLinks_ = 0;
  LinkStyle linkStyle_ = {2, 0, 0, 0, 0};

  [[nodiscard]] int SelectMeasureFont(int index, const LOGFONTA& measured);
  void ReadEmMetrics(MeasureFont* font);
  void ReadFontMetricsPts();
  // The font layer: the fonts, the face substitutions, the page's fonts,
  // the measuring DC with the font created for it and the one it replaced.
  std::vector<std::unique_ptr<CPdfFont>> fonts_;
  std::map<std::string, std::string> embeddedFaceMap_;
  std::vector<DWORD> pageFonts_;
  // The measuring DC, the font handle it held before the writer's first
  // selection, and the font the DC holds now (-1 none). Each font's
  // measuring font is made once and kept with its outline metrics at em
  // 1000 until ReleaseMeasureFont: text switches between fonts often.
  CScreenDC measureDC_;
  HGDIOBJ previousFont_ = nullptr;
  int measureIndex_ = -1;
  std::vector<MeasureFont> measureFonts_;
  FontMetricsPoints fontMetricsPts_ = {};
  int textCodePage_ = 0;
  // ShowCodes' working space, kept between runs so that a run allocates
  // nothing: what each code needs alone, which codes are spaces, and the
  // run's operators.
  std::vector<double> codeSpacings_;
  std::vector<BYTE> codeIsSpace_;  // bytes, so that finding the next space is a memchr
  std::vector<WordSpacing> wordChoices_;
  CWordSpacings wordSpacings_;
  std::string runText_;
  // While a sub-font piece of a vertical face is written turned with its
  // line (glyphs that are not double-byte).
  bool turnSubFont_ = false;

  // Security.
  int keyLength_ = 0;
  int permissions_ = 0;
  WORD securityVersion_ = 0;
  WORD securityRevision_ = 0;
  CStringA ownerPassword_;
  CStringA userPassword_;
  CStringA fileKey_;
  // The document ID: its digest, final once Open has fed it, and its bytes.
  CMd5 documentIdDigest_;
  BYTE documentId_[CMd5::kDigestSize] = {};

  // Levels.
  WORD fixedLevel_ = 0;
  WORD requiredLevel_ = 0;
  WORD writtenLevel_ = 0;
  DWORD versionOffset_ = 0;

  // Viewer settings.
  int layoutKind_ = 1;
  int continuous_ = 0;
  int firstPageLeft_ = 1;
  int pageMode_ = 0;
  int fullScreen_ = 0;
  int displayDocTitle_ = 0;
  int hideMenubar_ = 0;
  int hideToolbar_ = 0;
  int hideWindowUI_ = 0;
  int centerWindow_ = 0;
  int fitWindow_ = 0;
  int openPage_ = 0;
  int openActionKind_ = 0;
  int openActionValue_ = 0;

  // Progress of the finish.
  ProgressFunction progress_ = nullptr;
  DWORD progressStep_ = 0;
  DWORD progressSteps_ = 0;
  void* progressContext_ = nullptr;
};
