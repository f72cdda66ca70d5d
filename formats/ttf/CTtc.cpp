// A TrueType collection split into its fonts.
#include "formats/ttf/CTtc.h"

#include <new>

#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfConverters.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfLayout.h"
#include "platform/base/memory.h"
#include "support/system/files/File.h"

using namespace ttf;

CTtc::CTtc() = default;

CTtc::CTtc(LPCSTR path) {
  File file;
  DWORD size = 0;
  if (!file.OpenRead(path) || !file.GetSize(&size)) return;
  if (!fileBuffer_.Alloc(size, GMEM_MOVEABLE, 0)) return;
  if (!file.Read(fileBuffer_.GetData(), size)) {
    fileBuffer_.Free();
    return;
  }
  data_ = fileBuffer_.GetData();
  size_ = size;
  // Bytes that do not split (reported) give a collection of no fonts.
  (void)Split();
}

CTtc::CTtc(BYTE* data, DWORD size) : data_(data), size_(data ? size : 0) { (void)Split(); }

// The fonts go before the bytes they share.
CTtc::~CTtc() {
  fonts_.reset();
  fileBuffer_.Free();
}

bool CTtc::Distinct(DWORD index) const {
  for (DWORD i = 0; i < index; ++i) {
    if (offsets_[i] == offsets_[index]) return false;
  }
  return true;
}

bool CTtc::Rebase(DWORD offset, bool restore) {
  BYTE* directory = data_ + offset;
  const DWORD available = size_ - offset;
  if (!ConvertOffsetTable(directory, available, true, TtfTurn::ToNative)) return false;
  const WORD count = LoadWord(directory + kNumTables);
  for (WORD t = 0; t < count; ++t) {
    BYTE* field = directory + kOffsetTableSize + kTableRecordSize * t + kRecordOffset;
    // Modulo 2^32: a table before the offset table becomes a negative offset.
    StoreDword(field, restore ? LoadDword(field) + offset : LoadDword(field) - offset);
  }
  // Turned back over the bytes just checked: cannot fail.
  (void)ConvertOffsetTable(directory, available, true, TtfTurn::ToFileOrder);
  return true;
}

int CTtc::Split() {
  if (data_ == nullptr || fonts_ != nullptr || !IsTrueTypeCollection(data_, size_)) return 0;
  if (!ConvertCollectionHeader(data_, size_, TtfTurn::ToNative)) {
    ReportTtfError("CTtc::Split found a damaged collection header");
    return 0;
  }
  const DWORD count = LoadDword(data_ + kCollectionNumFonts);
  offsets_.reset(new (std::nothrow) DWORD[count ? count : 1]);
  if (offsets_) fonts_.reset(new (std::nothrow) CTtf[count ? count : 1]);
  bool valid = fonts_ != nullptr;
  if (!valid) ReportTtfError("CTtc::Split could not allocate CTtf array");
  for (DWORD i = 0; valid && i < count; ++i) {
    offsets_[i] = LoadDword(data_ + kCollectionOffsets + 4 * i);
    // The whole directory must lie in the collection before anything moves.
    valid = offsets_[i] < size_ && size_ - offsets_[i] >= kOffsetTableSize &&
            size_ - offsets_[i] >= kOffsetTableSize + kTableRecordSize * SwappedWord(data_ + offsets_[i] + kNumTables);
    if (!valid) ReportTtfError("CTtc::Split found a damaged collection header");
  }
  // Back over the header just checked: cannot fail.
  (void)ConvertCollectionHeader(data_, size_, TtfTurn::ToFileOrder);
  if (!valid) {
    fonts_.reset();
    offsets_.reset();
    return 0;
  }
  // Each directory was checked above to lie whole in the collection, which
  // is all that Rebase can fail on.
  for (DWORD i = 0; i < count; ++i) {
    if (Distinct(i)) (void)Rebase(offsets_[i], false);
    fonts_[i].AttachCollectionMember(data_, size_, offsets_[i]);
  }
  fontCount_ = count;
  return 1;
}

CTtf* CTtc::GetFont(DWORD index) { return fonts_ && index < fontCount_ ? &fonts_[index] : nullptr; }

CTtf* CTtc::FirstFont() {
  cursor_ = 0;
  return NextFont();
}

CTtf* CTtc::NextFont() {
  CTtf* font = GetFont(static_cast<DWORD>(cursor_));
  if (font) ++cursor_;
  return font;
}

void CTtc::RestoreOffsets() {
  for (DWORD i = 0; i < fontCount_; ++i) {
    if (Distinct(i)) (void)Rebase(offsets_[i], true);  // checked by Split
  }
}
