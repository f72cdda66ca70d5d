// One TrueType font: its table directory and tables, read whole from a
// file, adopted from memory or read from the font selected into a device
// context; the tables it understands turned to native order in place; the
// queries on them (mapping, metrics, names, placement); and the subset
// machinery that cuts the font down and writes it back as a file.
//
// Fonts are outside input. Every table record, offset and count is checked
// against the bytes it lies in; what Parse does with a table that breaks
// them:
// - a table record outside the font's bytes: the entry keeps its tag and no
//   data (as if the table were missing);
// - a second entry of a tag: kept as it is, never parsed, turned or
//   written; the first entry is the font's table, as FindTable and every
//   font reader take it;
// - a table that is turned to native order and overlaps another table or the
//   directory: parsed in a copy of its own;
// - head shorter than 54 bytes, hhea shorter than 36, maxp shorter than 6, a
//   cmap, name or post table whose counts or offsets leave the table, a loca
//   or hmtx too short for numGlyphs / numberOfHMetrics (or numberOfHMetrics
//   0): the font is refused ("CTtf::Parse found a damaged 'xxxx' table")
//   and Parse gives 0;
// - an OS/2 table shorter than its version implies: left as it is and not
//   used (the style queries fall back to head);
// - leftSideBearings that the hmtx table does not hold read as 0; glyph
//   names that the post table does not hold are missing; name strings and
//   glyph runs outside their table read as missing; glyph data outside glyf
//   reads as empty; GSUB structures outside the table are skipped.
// Byte order follows the tables: each converting parser turns its table to
// native once (the table's `native` flag), SetByteOrder(0) turns everything
// back for writing, and the next Parse turns it again.
//
// The members of a collection (CTtc) share the collection's bytes and may
// share tables, so a member never turns shared bytes: it parses private
// copies of the tables it converts, and the collection's bytes keep their
// file order.
//
// Failures report through the error reporter (ReportTtfError) and give 0;
// the queries report nothing. One thread at a time; no locks.
#pragma once

#include <cstddef>
#include <memory>

#include "formats/ttf/CTtfTable.h"
#include "formats/ttf/TtfConverters.h"
#include "formats/ttf/TtfSegmentCmap.h"
#include "platform/base/types.h"
#include "platform/gdi/font.h"
#include "support/system/CGlobalBuffer.h"

struct TtfHorzMetrics {
  WORD advanceWidth;
  SHORT lsb;
};

struct TtfFaceName;
struct SubsetBlocks;
struct SubsetPlan;

class CTtf {
 public:
  // An empty font: no directory. No constructor parses; the owner calls
  // Parse (the copy constructor parses as it copies).
  CTtf();
  // Reads the whole file (a Windows path); any failure leaves the font
  // empty, reported by the file operations.
  explicit CTtf(LPCSTR path);
  // ReadFromDC(hdc, mode).
  CTtf(HDC hdc, int mode);
  // Adopts the caller's bytes without copying; they must outlive the font
  // and may be changed in place by Parse and the subset operations.
  CTtf(BYTE* data, DWORD size);
  CTtf(const CTtf& other);
  CTtf& operator=(const CTtf&) = delete;
  virtual ~CTtf();

  // Frees all that the font owns and returns to the empty state.
  void Reset();
  // Reset, then adopts the bytes as CTtf(data, size) does.
  void AttachData(BYTE* data, DWORD size);
  // Reset, then adopts the font whose offset table lies at `offset` in a
  // collection's bytes, whose table offsets CTtc::Split made relative to
  // that offset table (negative for tables stored before it).
  void AttachCollectionMember(BYTE* collection, DWORD collectionSize, DWORD offset);
  // Reads the font selected into the DC: mode 1 the whole font in one block,
  // mode 2 table by table (each table that KeepTable(tag, 1) accepts in a
  // block of its own); any other mode reads nothing and gives 1.
  [[nodiscard]] int ReadFromDC(HDC hdc, int mode);
  // The font's bytes start with "ttcf".
  int IsCollection() const;
  // The first table entry with the tag; `index` (may be null) receives its
  // position or -1.
  CTtfTable* FindTable(const char* tag4, int* index = nullptr);
  // With native 0, turns every parsed table and the directory back to file
  // order; the queries give wrong answers until Parse runs again.
  void SetByteOrder(int native);
  void GetWholeFontData(BYTE** data, DWORD* size) const;
  // Iteration over the table entries in directory order.
  CTtfTable* FirstTable();
  CTtfTable* NextTable();
  // At most 65535 entries (a WORD of the directory).
  int TableCount() const { return static_cast<int>(tableCount_); }

  // Two-pass parse of all tables: 1 on success.
  [[nodiscard]] virtual int Parse();
  // Whether the font keeps a table: asked with reading 1 by ReadFromDC and
  // with reading 0 by DropUnwantedTables. The base keeps every table.
  virtual int KeepTable(const char* tableTag, int reading);

  // --- Character mapping, placement, metrics and names (queries) ---
  WORD CharToGlyph(WORD character) const;
  int CharsToGlyphs(const WCHAR* characters, int count, WORD* glyphs) const;
  WORD GlyphToChar(WORD glyph) const;
  // `characters` must hold count + 1 values; returns the terminator's address.
  WCHAR* GlyphsToChars(const WORD* glyphs, int count, WCHAR* characters) const;
  // The glyph's bytes in glyf; `data` may be null. 0 and null data when the
  // glyph has no data or its loca entries leave the glyf table.
  DWORD GetGlyphData(WORD glyph, const BYTE** data, DWORD* size) const;
  int GetHorzMetrics(WORD glyph, TtfHorzMetrics* metrics) const;
  WORD GetUnitsPerEm() const;
  // The advance at an em of emSize device units, rounded to nearest.
  int GetScaledAdvance(WORD glyph, int emSize) const;
  WORD GetSpaceGlyph();
  WORD GetVerticalGlyph(WORD glyph) const;
  // A replacement for GetCharacterPlacementW that answers from the font's
  // own tables (see the Part's rules); `results` as GCP_RESULTSW.
  DWORD GetCharacterPlacement(HDC hdc, const WCHAR* string, int count, int maxExtent, GCP_RESULTSW* results,
                              DWORD flags);
  // Whether GDI maps characters to the same glyphs as the cmap; cached.
  int MatchesGdiGlyphs(HDC hdc);
  // usFirstCharIndex and usLastCharIndex; null (and 0, 0) without OS/2.
  const BYTE* GetOS2CharRange(WORD* first, WORD* last) const;
  int IsBold() const;
  int IsItalic() const;
  // Copies the first matching name string (UTF-16 in native order) into
  // `out` of `outSize` bytes, cut to fit (whole UTF-16 units) and followed
  // by two zero bytes; returns the bytes copied without them, 0 when no
  // record matches (out untouched) or outSize is below 2.
  int GetNameString(WORD platformId, WORD encodingId, WORD languageId, WORD nameId, void* out, int outSize) const;

  int HasSegmentCmap() const { return segmentCmap_.segCount; }
  int HasByteCmap() const { return LoadWord(byteCmap_ + 2); }
  int IsUnicodeCmap() const { return segmentCmap_.encodingId < 2; }
  // The Windows code page of the segment cmap's encoding (932, 936, 949,
  // 950), 0 for a Unicode or symbol cmap or none.
  DWORD GetCmapCodePage() const { return segmentCmap_.codePage; }
  // The number of cmap encoding records whose subtable is that of an
  // earlier record; counted when the cmap is parsed.
  int GetSharedCmapSubtables() const { return sharedCmapSubtables_; }
  const TtfSegmentCmap& SegmentCmap() const { return segmentCmap_; }
  WORD NumGlyphs() const;

  // --- Subsetting and writing ---
  // Cuts the font down to the glyphs of the slots (see the Part): flags 0x01
  // format-0 cmap, 0x10 format 4, 0x40 format 6. On success `glyphs` holds
  // the new glyph numbers.
  [[nodiscard]] int CreateSubset(const WORD* unicodes, WORD* glyphs, int count, int flags);
  // Replaces a table's data (an owned block comes from AllocTableBlock) and
  // parses it again; 1 when both parse passes succeed.
  [[nodiscard]] int SetTableData(CTtfTable* table, BYTE* data, DWORD length, int native, int owned);
  [[nodiscard]] int ReplaceTable(const char* tag4, BYTE* data, DWORD length, int native, int owned);
  CTtfTable* DropTable(const char* tag4);
  void DropUnwantedTables();
  // New name table from the face names (each of key 1 or 0x103).
  [[nodiscard]] int RebuildNameTable(const TtfFaceName* faceNames, int count, int bold, int italic);
  // Writes the font at the file's current position; the handle stays open.
  [[nodiscard]] int WriteFontFile(HANDLE file);
  // The whole file's bytes in a block from AllocTableBlock that the caller
  // frees with FreeTableBlock. The font is in file order afterwards.
  [[nodiscard]] int GetFontFileData(BYTE** data, DWORD* size);

 protected:
  // The parse steps; each returns 0 for a failure that stops Parse.
  [[nodiscard]] virtual int ParseTable(CTtfTable* table);
  // Reads the directory's entry `index` into the table array (tag, data),
  // without parsing it.
  [[nodiscard]] virtual int ReadTableEntry(int index);
  // Marks every entry whose tag an earlier entry has (CTtfTable::shadowed).
  void MarkShadowedTables();
  // Gives every table that Parse turns in place, and that overlaps another
  // table or the directory, bytes of its own: in place, one would turn the
  // other's bytes. False when memory is short (reported).
  [[nodiscard]] bool SeparateOverlappingTables();
  [[nodiscard]] virtual int ParseDependentTable(CTtfTable* table);
  [[nodiscard]] virtual int ParseEBLC(CTtfTable* table);
  [[nodiscard]] virtual int ParseCmap(CTtfTable* table);
  [[nodiscard]] virtual int ParseCmapSubtable(const BYTE* record, const BYTE* subtable);
  [[nodiscard]] virtual int ParseCmapFormat0(const BYTE* record, const BYTE* subtable);
  [[nodiscard]] virtual int ParseCmapFormat4(const BYTE* record, const BYTE* subtable);
  [[nodiscard]] virtual int ParseCmapFormat6(const BYTE* record, const BYTE* subtable);
  [[nodiscard]] virtual int ParseHead(CTtfTable* table);
  [[nodiscard]] virtual int ParseGlyf(CTtfTable* table);
  [[nodiscard]] virtual int ParseLoca(CTtfTable* table);
  [[nodiscard]] virtual int ParseGlyphSubs(CTtfTable* table);
  [[nodiscard]] virtual int ParseHhea(CTtfTable* table);
  [[nodiscard]] virtual int ParseHmtx(CTtfTable* table);
  [[nodiscard]] virtual int ParseMaxp(CTtfTable* table);
  [[nodiscard]] virtual int ParseName(CTtfTable* table);
  // Called for every name record (native, 12 bytes) after the name table
  // was parsed; 0 stops Parse.
  virtual int OnNameRecord(const BYTE* nameTable, const BYTE* record);
  [[nodiscard]] virtual int ParseOS2(CTtfTable* table);
  [[nodiscard]] virtual int ParsePost(CTtfTable* table);

 private:
  struct TableView {
    BYTE* data = nullptr;
    DWORD length = 0;
  };

  void ClearParsedState();
  [[nodiscard]] int CreateTableArray(size_t count, const char* failureText);
  // numTables of the directory (0 with none): below 65536.
  size_t DirectoryCount() const;
  [[nodiscard]] bool ConvertDirectory(TtfTurn turn);
  int ReportDamaged(const char* tag4);
  [[nodiscard]] int ReadWholeFromDC(HDC hdc);
  [[nodiscard]] int ReadTablesFromDC(HDC hdc);
  [[nodiscard]] bool OwnDirectory();
  // Makes `block` (`size` bytes) the font's own directory.
  void AdoptDirectory(TableBlock block, DWORD size);
  [[nodiscard]] bool PrivateCopy(CTtfTable* table);
  void ConvertTableToFileOrder(CTtfTable* table);
  void ReadFile(LPCSTR path);
  void CopyFrom(const CTtf& other);
  [[nodiscard]] int BuildVerticalPairs(const BYTE* data, DWORD length);
  [[nodiscard]] int CountSharedCmapSubtables(WORD count);
  // Subset and writing steps (CTtfSubset.cpp, CTtfWrite.cpp).
  [[nodiscard]] int BuildSubsetPost(const WORD* glyphs, const WORD* newIds, int count, int used, SubsetBlocks& blocks);
  [[nodiscard]] int BuildSubsetGlyphs(const WORD* glyphs, const SubsetPlan& plan, SubsetBlocks& blocks);
  [[nodiscard]] int BuildSubsetCmap(const SubsetPlan& plan, int flags, SubsetBlocks& blocks);
  int InstallSubset(SubsetBlocks& blocks, const SubsetPlan& plan, WORD* glyphs, int count);
  int CountWrittenTables() const;
  void SetChecksumAdjustment();

  // The directory: in the font's bytes, or in a block of its own
  // (ownedDirectory_).
  BYTE* directory_ = nullptr;
  TableBlock ownedDirectory_;
  // The bytes the directory may take up: the font's for a whole font, the
  // block's for a directory of its own.
  DWORD directorySize_ = 0;
  int directoryNative_ = 0;
  std::unique_ptr<CTtfTable[]> tables_;
  size_t tableCount_ = 0;

  TableView cmap_, head_, glyf_, hhea_, maxp_, name_, os2_, post_, loca_, hmtx_;
  BYTE byteCmap_[262] = {};
  TtfSegmentCmap segmentCmap_;
  int sharedCmapSubtables_ = 0;
  // loca: 16-bit entries unless longLoca_; locaEntries_ as converted.
  bool longLoca_ = false;
  size_t locaEntries_ = 0;
  // hmtx as converted: pairs and the bearings the table holds.
  size_t hmtxPairs_ = 0;
  size_t hmtxBearings_ = 0;
  // post 2.0: the name strings of indices 258 and up (length-prefixed);
  // entries the table does not hold are null.
  std::unique_ptr<const BYTE*[]> glyphNames_;
  size_t glyphNameCount_ = 0;
  WORD spaceGlyph_ = 0;
  size_t verticalCount_ = 0;
  std::unique_ptr<WORD[]> verticalFrom_;
  std::unique_ptr<WORD[]> verticalTo_;

  // The bytes that hold the whole font: our own block (read from a file or
  // a DC) or the caller's. For a collection member, the collection's bytes
  // and the member's offset in them.
  CGlobalBuffer fileBuffer_;
  BYTE* fontData_ = nullptr;
  DWORD fontSize_ = 0;
  BYTE* bufferBase_ = nullptr;
  DWORD bufferSize_ = 0;
  bool collectionMember_ = false;

  size_t tableCursor_ = 0;
  size_t tableLimit_ = 0;
  int gdiMatch_ = -1;
};
