// CTtf: construction, reading from files, memory and device contexts, the
// two-pass parse, byte order and copying.
#include "formats/ttf/CTtf.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfConverters.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfLayout.h"
#include "platform/base/memory.h"
#include "platform/gdi/objects.h"
#include "support/system/files/File.h"

using namespace ttf;

namespace {

// The tables whose bytes a parser turns to native order.
bool IsConvertedTag(const char* tag) {
  // Parse uses this list to decide which tables need bytes of their own when memory is shared. A
  // table that a parser turns but that is not listed would be turned in place, and its neighbours
  // or the other fonts of a collection would see changed bytes.
  static const char* const kTags[] = {"cmap", "head", "hhea", "hmtx", "loca", "maxp", "name", "OS/2", "post"};
  for (const char* known : kTags) {
    if (TagEquals(tag, known)) return true;
  }
  return false;
}

}  // namespace

CTtf::CTtf() = default;

// ReadFile does not call Reset, so it relies on the members having their initial, empty values
// here.
CTtf::CTtf(LPCSTR path) { ReadFile(path); }

// A font that cannot be read stays empty (reported).
CTtf::CTtf(HDC hdc, int mode) { (void)ReadFromDC(hdc, mode); }

CTtf::CTtf(BYTE* data, DWORD size) { AttachData(data, size); }

// Virtual calls made during construction reach CTtf's own versions, so copying parses with the
// base steps even when a derived class overrides them.
CTtf::CTtf(const CTtf& other) { CopyFrom(other); }

CTtf::~CTtf() { Reset(); }

// Forgets what the parsers derived but keeps the directory, the table entries and the font's
// bytes. The views hold raw pointers into table data, so Parse clears them before its passes: a
// table gone since the last parse must not stay reachable through an old view.
void CTtf::ClearParsedState() {
  cmap_ = head_ = glyf_ = hhea_ = maxp_ = name_ = os2_ = post_ = loca_ = hmtx_ = TableView();
  std::memset(byteCmap_, 0, sizeof byteCmap_);
  segmentCmap_ = TtfSegmentCmap();
  sharedCmapSubtables_ = 0;
  longLoca_ = false;
  locaEntries_ = hmtxPairs_ = hmtxBearings_ = 0;
  glyphNames_.reset();
  glyphNameCount_ = 0;
  spaceGlyph_ = 0;
  verticalFrom_.reset();
  verticalTo_.reset();
  verticalCount_ = 0;
  gdiMatch_ = -1;
}

// The directory and the table entries go before the file buffer, because they may point into it.
// Bytes adopted from a caller are only forgotten, not freed.
void CTtf::Reset() {
  directory_ = nullptr;
  ownedDirectory_.reset();
  directorySize_ = 0;
  directoryNative_ = 0;
  tables_.reset();
  tableCount_ = 0;
  ClearParsedState();
  fileBuffer_.Free();
  fontData_ = bufferBase_ = nullptr;
  fontSize_ = bufferSize_ = 0;
  collectionMember_ = false;
  tableCursor_ = tableLimit_ = 0;
}

void CTtf::AttachData(BYTE* data, DWORD size) {
  Reset();
  if (data == nullptr) return;
  fontData_ = directory_ = bufferBase_ = data;
  fontSize_ = directorySize_ = bufferSize_ = size;
}

// The buffer stays the whole collection while the font starts at its own offset table, so tables
// stored before that point can be reached. The font's size runs to the end of the collection:
// offset 200 in 1000 bytes gives 800.
void CTtf::AttachCollectionMember(BYTE* collection, DWORD collectionSize, DWORD offset) {
  Reset();
  if (collection == nullptr || offset > collectionSize) return;
  bufferBase_ = collection;
  bufferSize_ = collectionSize;
  fontData_ = directory_ = collection + offset;
  fontSize_ = directorySize_ = collectionSize - offset;
  collectionMember_ = true;
}

void CTtf::ReadFile(LPCSTR path) {
  File file;
  DWORD size = 0;
  if (!file.OpenRead(path) || !file.GetSize(&size)) return;
  if (!fileBuffer_.Alloc(size, GMEM_MOVEABLE, 0)) return;
  if (!file.Read(fileBuffer_.GetData(), size)) {
    fileBuffer_.Free();
    return;
  }
  fontData_ = directory_ = bufferBase_ = fileBuffer_.GetData();
  fontSize_ = directorySize_ = bufferSize_ = size;
}

// The constructor also comes through here, and at that time KeepTable is CTtf's own. A derived
// class's choice of tables counts only when ReadFromDC is called on a finished object.
int CTtf::ReadFromDC(HDC hdc, int mode) {
  Reset();
  if (mode == 1) return ReadWholeFromDC(hdc);
  if (mode == 2) return ReadTablesFromDC(hdc);
  return 1;
}

int CTtf::ReadWholeFromDC(HDC hdc) {
  const DWORD size = GetFontData(hdc, 0, 0, nullptr, 0);
  if (size == GDI_ERROR) {
    ReportTtfApiError("GetFontData");
    return 0;
  }
  if (!fileBuffer_.Alloc(size, GMEM_MOVEABLE, 0)) return 0;
  // Anything but the full length, GDI_ERROR included, is a failure, so a partly filled buffer
  // never becomes the font.
  if (GetFontData(hdc, 0, 0, fileBuffer_.GetData(), size) != size) {
    ReportTtfApiError("GetFontData");
    fileBuffer_.Free();
    return 0;
  }
  fontData_ = directory_ = bufferBase_ = fileBuffer_.GetData();
  fontSize_ = directorySize_ = bufferSize_ = size;
  return 1;
}

// Builds the directory and the table array directly and leaves fontData_ null, as there is no
// single block holding the font. Parse finds the array present and does not read entries from the
// directory again.
int CTtf::ReadTablesFromDC(HDC hdc) {
  BYTE header[kOffsetTableSize];
  if (GetFontData(hdc, 0, 0, header, sizeof header) != sizeof header) {
    ReportTtfApiError("GetFontData");
    return 0;
  }
  // Only the header has been read so far, so the records are left out of this turn; the count is
  // needed to size the full directory.
  if (!ConvertOffsetTable(header, sizeof header, false, TtfTurn::ToNative)) return ReportDamaged("dir ");
  const WORD count = LoadWord(header + kNumTables);
  // With a 12-byte header and 16-byte records, 10 tables give 12 + 160 = 172 bytes. The largest
  // WORD count still fits a DWORD.
  const DWORD size = static_cast<DWORD>(kOffsetTableSize + kTableRecordSize * count);
  TableBlock directory(AllocTableBlock(size));
  if (directory == nullptr) {
    ReportTtfError("CTtf::CTtf could not allocate TtfOffsetTable");
    return 0;
  }
  AdoptDirectory(std::move(directory), size);
  if (GetFontData(hdc, 0, 0, directory_, size) != size) {
    ReportTtfApiError("GetFontData");
    return 0;
  }
  // The second read must hold the directory the first one announced.
  if (!ConvertOffsetTable(directory_, size, true, TtfTurn::ToNative)) return ReportDamaged("dir ");
  directoryNative_ = 1;
  if (!CreateTableArray(count, "CTtf::CTtf could not allocate CTtfTable array")) return 0;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* record = directory_ + kOffsetTableSize + kTableRecordSize * i;
    const char* tag = reinterpret_cast<const char*>(record);
    const DWORD length = LoadDword(record + kRecordLength);
    // A skipped table still has its place in the array, without tag or data set here, so entry i
    // keeps matching directory record i.
    if (length == 0 || !KeepTable(tag, 1)) continue;
    const DWORD gdiTag = VQX_FONT_TABLE(tag[0], tag[1], tag[2], tag[3]);
    // A directory that claims more than the table holds fails below anyway;
    // asking first spares a block of the claimed size.
    const DWORD available = GetFontData(hdc, gdiTag, 0, nullptr, 0);
    if (available == GDI_ERROR || available < length) {
      ReportTtfApiError("GetFontData");
      return 0;
    }
    TableBlock block(AllocTableBlock(length));
    if (block == nullptr) {
      ReportTtfError("CTtf::CTtf could not allocate table buffer");
      return 0;
    }
    if (GetFontData(hdc, gdiTag, 0, block.get(), length) != length) {
      ReportTtfApiError("GetFontData");
      return 0;
    }
    CTtfTable& table = tables_[i];
    std::memcpy(table.tag, tag, 4);
    table.checkSum = LoadDword(record + kRecordCheckSum);
    // Ownership passes from the block to the table entry, which is why owned is set below. The
    // bytes are still in file order, hence native 0.
    table.data = block.release();
    table.length = length;
    table.native = 0;
    table.owned = 1;
  }
  return 1;
}

int CTtf::IsCollection() const { return IsTrueTypeCollection(fontData_, fontSize_); }

CTtfTable* CTtf::FindTable(const char* tag4, int* index) {
  for (size_t i = 0; i < tableCount_; ++i) {
    if (tables_[i].HasTag(tag4)) {
      if (index) *index = static_cast<int>(i);  // below 65536
      return &tables_[i];
    }
  }
  if (index) *index = -1;
  return nullptr;
}

void CTtf::GetWholeFontData(BYTE** data, DWORD* size) const {
  *data = fontData_;
  *size = fontSize_;
}

// The limit is taken here and not in NextTable. Until FirstTable has run, cursor and limit are
// both 0 and NextTable gives null.
CTtfTable* CTtf::FirstTable() {
  tableCursor_ = 0;
  tableLimit_ = tableCount_;
  return NextTable();
}

CTtfTable* CTtf::NextTable() {
  if (tableCursor_ >= tableLimit_ || tables_ == nullptr) return nullptr;
  return &tables_[tableCursor_++];
}

int CTtf::KeepTable(const char*, int) { return 1; }

int CTtf::CreateTableArray(size_t count, const char* failureText) {
  // At least one element is allocated, so a null array always means failure or entries not yet
  // read, even for a font with no tables.
  tables_.reset(new (std::nothrow) CTtfTable[count > 0 ? count : 1]);
  tableCount_ = tables_ ? count : 0;
  if (tables_ == nullptr) ReportTtfError(failureText);
  return tables_ != nullptr;
}

// Reads the count in whichever order the directory is now, so CopyFrom can ask a font that
// SetByteOrder has already turned back.
size_t CTtf::DirectoryCount() const {
  if (directory_ == nullptr || directorySize_ < kOffsetTableSize) return 0;
  return directoryNative_ ? LoadWord(directory_ + kNumTables) : SwappedWord(directory_ + kNumTables);
}

// Leaves directoryNative_ alone; the caller sets it once the turn has succeeded.
bool CTtf::ConvertDirectory(TtfTurn turn) {
  if (directory_ == nullptr) return false;
  return ConvertOffsetTable(directory_, directorySize_, true, turn);
}

// Tag bytes outside printable ASCII become '?', as the tag may come from a damaged font. The
// result is always 0, so a caller can return it directly, as an int or as false.
int CTtf::ReportDamaged(const char* tag4) {
  char tag[5] = {};
  for (int i = 0; i < 4; ++i) tag[i] = tag4[i] >= 0x20 && tag4[i] <= 0x7E ? tag4[i] : '?';
  char text[64];
  std::snprintf(text, sizeof text, "CTtf::Parse found a damaged '%s' table", tag);
  ReportTtfError(text);
  return 0;
}

int CTtf::Parse() {
  if (directory_ == nullptr || IsCollection()) return 0;
  // The directory is turned in a copy of its own: in a damaged font tables
  // may lie over it, and turning it in place would turn their bytes.
  if (!ownedDirectory_ && (collectionMember_ || !directoryNative_) && !OwnDirectory()) return 0;
  // A directory in native order already is checked again: in a damaged
  // font a table may overlap it and have been turned since.
  if (!ConvertDirectory(directoryNative_ ? TtfTurn::CheckNative : TtfTurn::ToNative)) return ReportDamaged("dir ");
  directoryNative_ = 1;
  const size_t count = DirectoryCount();
  // A directory without tables is a success, and no table array is created.
  if (count == 0) return 1;
  ClearParsedState();
  // Entries are read only the first time. A later Parse, for instance after SetByteOrder(0), keeps
  // the array with any replaced data and just runs the two passes again.
  if (tables_ == nullptr) {
    if (!CreateTableArray(count, "CTtf::Parse could not allocate CTtfTable array")) return 0;
    for (size_t i = 0; i < count; ++i) {
      if (!ReadTableEntry(static_cast<int>(i))) return 0;
    }
    // Must come before the separation, which skips shadowed entries.
    MarkShadowedTables();
    if (!SeparateOverlappingTables()) return 0;
  }
  // The second pass waits until every table has had its first. loca and hmtx depend on counts and
  // formats kept in maxp, hhea and head, and in a directory sorted by tag they both stand before
  // maxp.
  for (size_t i = 0; i < tableCount_; ++i) {
    if (!ParseTable(&tables_[i])) return 0;
  }
  for (size_t i = 0; i < tableCount_; ++i) {
    if (!ParseDependentTable(&tables_[i])) return 0;
  }
  return 1;
}

namespace {

// Ranges are half open, so tables that merely touch do not overlap: bytes 100 to 149 and a table
// starting at 150 are separate. A null pointer overlaps nothing.
bool Overlap(const BYTE* a, DWORD aLength, const BYTE* b, DWORD bLength) {
  return a && b && a < b + bLength && b < a + aLength;
}

}  // namespace

// Each copy takes effect at once for the tables checked after it. If head and hhea overlap only
// each other, the first gets a copy and the second, now alone on the old bytes, stays in place.
// Shadowed entries get no copy but still count as neighbours.
bool CTtf::SeparateOverlappingTables() {
  for (size_t i = 0; i < tableCount_; ++i) {
    CTtfTable& table = tables_[i];
    if (table.shadowed || table.owned || table.data == nullptr || !IsConvertedTag(table.tag)) continue;
    bool overlaps = Overlap(table.data, table.length, directory_, static_cast<DWORD>(directorySize_));
    for (size_t j = 0; j < tableCount_ && !overlaps; ++j) {
      overlaps = j != i && Overlap(table.data, table.length, tables_[j].data, tables_[j].length);
    }
    if (overlaps && !PrivateCopy(&table)) return false;
  }
  return true;
}

void CTtf::MarkShadowedTables() {
  std::unordered_set<uint32_t> tags;
  for (size_t i = 0; i < tableCount_; ++i) {
    uint32_t tag = 0;
    std::memcpy(&tag, tables_[i].tag, sizeof tag);
    // insert reports false for a tag already in the set, so the first entry stays unmarked. Tags
    // are only compared for equality, so the byte order of the copied integer does not matter.
    tables_[i].shadowed = !tags.insert(tag).second;
  }
}

// Needs the directory in native order. A record that leaves the buffer still gives 1; only a bad
// index or a failed copy gives 0 and stops Parse.
int CTtf::ReadTableEntry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= tableCount_) return 0;
  CTtfTable& table = tables_[static_cast<size_t>(index)];
  const BYTE* record = directory_ + kOffsetTableSize + kTableRecordSize * static_cast<size_t>(index);
  table.Free();
  std::memcpy(table.tag, record, 4);
  table.checkSum = LoadDword(record + kRecordCheckSum);
  table.native = 0;
  const DWORD offset = LoadDword(record + kRecordOffset);
  const DWORD length = LoadDword(record + kRecordLength);
  if (fontData_ != nullptr) {
    // Positions are taken from the start of the bytes the font lives in. A
    // collection member's offsets are relative to its own offset table and
    // may be negative (a table stored before it).
    const long long base = fontData_ - bufferBase_;
    // The sum is done in 64 bits so that it cannot wrap. For a member at 200, offset 0xFFFFFF9C
    // reads as -100 and gives position 100; in a plain font the same value stays a huge unsigned
    // offset and fails the range test below.
    const long long position = collectionMember_ ? base + static_cast<int32_t>(offset) : base + offset;
    if (position >= 0 && position <= bufferSize_ && bufferSize_ - position >= length) {
      table.data = bufferBase_ + position;
      table.length = length;
      // Tables that are not turned, such as glyf, keep pointing into the collection's shared
      // bytes.
      if (collectionMember_ && IsConvertedTag(table.tag) && !PrivateCopy(&table)) return 0;
    }
  }
  return 1;
}

bool CTtf::OwnDirectory() {
  // The font's offset table stays in file order (a collection member's in
  // the collection's, so that the collection can put its offsets back at
  // any time).
  if (directorySize_ < kOffsetTableSize) return ReportDamaged("dir ");
  // The count is read swapped, so this must run while the directory is still in file order.
  const size_t size = kOffsetTableSize + kTableRecordSize * SwappedWord(directory_ + kNumTables);
  if (size > directorySize_) return ReportDamaged("dir ");
  TableBlock copy(AllocTableBlock(size));
  if (copy == nullptr) {
    ReportTtfError("CTtf::CTtf could not allocate TtfOffsetTable");
    return false;
  }
  std::memcpy(copy.get(), directory_, size);
  // From here directorySize_ covers just the header and records, no longer the rest of the font.
  AdoptDirectory(std::move(copy), static_cast<DWORD>(size));
  return true;
}

void CTtf::AdoptDirectory(TableBlock block, DWORD size) {
  ownedDirectory_ = std::move(block);
  directory_ = ownedDirectory_.get();
  directorySize_ = size;
}

// The old data pointer is overwritten without being freed, so the table must be borrowing its
// bytes. Both callers ensure this: one skips owned tables, the other has just pointed the entry
// into the font's buffer.
bool CTtf::PrivateCopy(CTtfTable* table) {
  BYTE* copy = AllocTableBlock(table->length);
  if (copy == nullptr) {
    ReportTtfError("CTtf::Parse could not copy a table");
    return false;
  }
  std::memcpy(copy, table->data, table->length);
  table->data = copy;
  table->owned = 1;
  return true;
}

// The tables and the directory go back to file order over the bytes that
// their parsers checked when they turned them. A turn that no longer checks
// (tables that overlap in a damaged font) leaves that table as it is, and
// the others are still turned.
void CTtf::ConvertTableToFileOrder(CTtfTable* table) {
  BYTE* data = table->data;
  const size_t length = table->length;
  if (table->HasTag("cmap"))
    (void)ConvertCmap(data, length, TtfTurn::ToFileOrder);
  else if (table->HasTag("head"))
    (void)ConvertHead(data, length, TtfTurn::ToFileOrder);
  else if (table->HasTag("hhea"))
    (void)ConvertHhea(data, length, TtfTurn::ToFileOrder);
  else if (table->HasTag("maxp"))
    (void)ConvertMaxp(data, length, TtfTurn::ToFileOrder);
  else if (table->HasTag("name"))
    (void)ConvertName(data, length, true, TtfTurn::ToFileOrder);
  else if (table->HasTag("OS/2"))
    (void)ConvertOs2(data, length, TtfTurn::ToFileOrder);
  else if (table->HasTag("post"))
    (void)ConvertPost(data, length, TtfTurn::ToFileOrder);
  table->native = 0;
}

void CTtf::SetByteOrder(int native) {
  // There is no turn to native order here; that is left to Parse, which also rebuilds the views.
  if (native != 0 || directory_ == nullptr) return;
  if (!directoryNative_) {
    // A directory already in file order is turned first, so that the turn back at the end starts
    // from native bytes.
    if (!ConvertDirectory(TtfTurn::ToNative)) return;
    directoryNative_ = 1;
  }
  // hmtx and loca first, with the counts they were turned with.
  for (size_t i = 0; i < tableCount_; ++i) {
    CTtfTable& table = tables_[i];
    if (table.data == nullptr || !table.native) continue;
    // The stored counts belong to the block that was parsed. Comparing the pointer keeps them from
    // being applied to another block with the same tag.
    if (table.HasTag("hmtx") && table.data == hmtx_.data) {
      (void)ConvertHmtx(table.data, table.length, hmtxPairs_, hmtxBearings_, TtfTurn::ToFileOrder);
      table.native = 0;
    } else if (table.HasTag("loca") && table.data == loca_.data) {
      (void)ConvertLoca(table.data, table.length, locaEntries_, longLoca_, TtfTurn::ToFileOrder);
      table.native = 0;
    }
  }
  for (size_t i = 0; i < tableCount_; ++i) {
    // hmtx and loca turned above have native 0 by now and are not touched a second time.
    if (tables_[i].data != nullptr && tables_[i].native) ConvertTableToFileOrder(&tables_[i]);
  }
  (void)ConvertDirectory(TtfTurn::ToFileOrder);
  directoryNative_ = 0;
}

// Expects an empty font, as the copy constructor provides. Each failure returns at once and leaves
// whatever was copied up to then.
void CTtf::CopyFrom(const CTtf& other) {
  if (other.directory_ == nullptr) return;
  const size_t count = other.DirectoryCount();
  if (other.fontSize_ != 0 && other.fontData_ != nullptr) {
    // The whole bytes the font lives in, so that the tables a collection
    // member keeps before its own offset table stay reachable.
    if (!fileBuffer_.Alloc(other.bufferSize_, GMEM_MOVEABLE, 0)) return;
    bufferBase_ = fileBuffer_.GetData();
    bufferSize_ = other.bufferSize_;
    std::memcpy(bufferBase_, other.bufferBase_, bufferSize_);
    // Keeps the font's distance from the start of its buffer: a member 200 bytes into the
    // collection is again 200 bytes into the copy.
    fontData_ = bufferBase_ + (other.fontData_ - other.bufferBase_);
    fontSize_ = other.fontSize_;
    collectionMember_ = other.collectionMember_;
  }
  // A directory inside the source's font bytes has already been copied with them. One in its own
  // block, as after Parse or a table-by-table read, needs a block here too.
  if (!other.ownedDirectory_ && fontData_ != nullptr) {
    directory_ = fontData_;
    directorySize_ = other.directorySize_;
  } else {
    const DWORD size = static_cast<DWORD>(kOffsetTableSize + kTableRecordSize * count);
    if (other.directorySize_ < size) return;
    TableBlock directory(AllocTableBlock(size));
    if (directory == nullptr) {
      ReportTtfError("CTtf::CTtf could not allocate TtfOffsetTable");
      return;
    }
    std::memcpy(directory.get(), other.directory_, size);
    AdoptDirectory(std::move(directory), size);
  }
  // The directory bytes were copied in their current order, so the flag has to go with them.
  directoryNative_ = other.directoryNative_;
  if (other.tables_ == nullptr) return;
  if (!CreateTableArray(other.tableCount_, "could not allocate CTtfTable array")) return;
  for (size_t i = 0; i < tableCount_; ++i) {
    // A table whose data could not be copied (reported) is left without
    // data, as a table the font does not have.
    (void)tables_[i].CopyFrom(other.tables_[i], other.bufferBase_, bufferBase_);
    // The parsed state is rebuilt rather than copied, because the source's views point into the
    // source's own bytes.
    if (!ParseTable(&tables_[i])) return;
  }
  // Runs after the whole first pass for the same reason as in Parse.
  for (size_t i = 0; i < tableCount_; ++i) {
    if (!ParseDependentTable(&tables_[i])) return;
  }
}
