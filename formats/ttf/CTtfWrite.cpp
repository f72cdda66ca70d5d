// CTtf: replacing and dropping tables, and writing the font as a file.
#include <cstring>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfChecksum.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfLayout.h"
#include "platform/kernel/files.h"
#include "support/system/files/File.h"

using namespace ttf;

namespace {

// The value that makes a font file's checksum come out right.
constexpr DWORD kChecksumMagic = 0xB1B0AFBA;

// Whether a table entry goes into a written font: one with bytes, and the
// font's own (a second entry of a tag is no font reader's table).
bool IsWritten(const CTtfTable& table) { return table.data != nullptr && table.length != 0 && !table.shadowed; }

}  // namespace

int CTtf::SetTableData(CTtfTable* table, BYTE* data, DWORD length, int native, int owned) {
  if (table == nullptr) return 0;
  table->Free();
  table->data = data;
  table->length = data ? length : 0;
  table->native = native;
  table->owned = owned;
  const int parsed = ParseTable(table);
  const int dependent = ParseDependentTable(table);
  return parsed && dependent;
}

int CTtf::ReplaceTable(const char* tag4, BYTE* data, DWORD length, int native, int owned) {
  CTtfTable* table = FindTable(tag4);
  if (table == nullptr) return 0;
  return SetTableData(table, data, length, native, owned);
}

CTtfTable* CTtf::DropTable(const char* tag4) {
  CTtfTable* table = FindTable(tag4);
  if (table == nullptr) return nullptr;
  // Parsing the empty entry forgets what pointed into the freed data; the
  // table is gone whether or not the others still parse without it.
  (void)SetTableData(table, nullptr, 0, 0, 0);
  return table;
}

void CTtf::DropUnwantedTables() {
  for (CTtfTable* table = FirstTable(); table != nullptr; table = NextTable()) {
    if (table->data != nullptr && !KeepTable(table->tag, 0))
      (void)SetTableData(table, nullptr, 0, 0, 0);  // as DropTable
  }
}

int CTtf::CountWrittenTables() const {
  int count = 0;
  for (size_t i = 0; i < tableCount_; ++i) count += IsWritten(tables_[i]);
  return count;
}

void CTtf::SetChecksumAdjustment() {
  // Called in file order: the whole file's checksum is the sum of the table
  // checksums and of the directory's bytes, with the adjustment taken as 0.
  CTtfTable* head = FindTable("head");
  if (head == nullptr || head->data == nullptr || head->length < kHeadSize) return;
  WriteBigDword(head->data + kHeadCheckSumAdjustment, 0);
}

int CTtf::WriteFontFile(HANDLE handle) {
  if (directory_ == nullptr) return 0;
  const int count = CountWrittenTables();
  int power = 1, selector = 0;
  while (power * 2 <= count) power *= 2, ++selector;
  const DWORD sfntVersion = directoryNative_ ? LoadDword(directory_) : SwappedDword(directory_);
  SetByteOrder(0);
  SetChecksumAdjustment();

  std::vector<BYTE> directory(kOffsetTableSize + kTableRecordSize * static_cast<size_t>(count), 0);
  WriteBigDword(directory.data(), sfntVersion);
  WriteBigWord(directory.data() + kNumTables, static_cast<WORD>(count));
  WriteBigWord(directory.data() + 6, static_cast<WORD>(count ? 16 * power : 0));
  WriteBigWord(directory.data() + 8, static_cast<WORD>(count ? selector : 0));
  WriteBigWord(directory.data() + 10, static_cast<WORD>(count ? 16 * (count - power) : 0));
  DWORD offset = static_cast<DWORD>(directory.size());
  DWORD fileSum = 0;
  CTtfTable* head = nullptr;
  size_t written = 0;
  for (size_t i = 0; i < tableCount_; ++i) {
    const CTtfTable& table = tables_[i];
    if (!IsWritten(table)) continue;
    BYTE* record = directory.data() + kOffsetTableSize + kTableRecordSize * written++;
    const DWORD sum = CalcTableChecksum(table.data, table.length);
    std::memcpy(record, table.tag, 4);
    WriteBigDword(record + kRecordCheckSum, sum);
    WriteBigDword(record + kRecordOffset, offset);
    WriteBigDword(record + kRecordLength, table.length);
    offset += (table.length + 3) & ~3u;
    fileSum += sum;
    if (table.HasTag("head") && table.length >= kHeadSize) head = &tables_[i];
  }
  fileSum += CalcTableChecksum(directory.data(), static_cast<DWORD>(directory.size()));
  if (head != nullptr) WriteBigDword(head->data + kHeadCheckSumAdjustment, kChecksumMagic - fileSum);

  File file;
  file.Attach(handle);
  bool ok = file.Write(directory.data(), static_cast<DWORD>(directory.size()));
  static const BYTE kPadding[3] = {0, 0, 0};
  for (size_t i = 0; i < tableCount_ && ok; ++i) {
    const CTtfTable& table = tables_[i];
    if (!IsWritten(table)) continue;
    ok = file.Write(table.data, table.length);
    const DWORD pad = (4 - (table.length & 3)) & 3;
    if (ok && pad) ok = file.Write(kPadding, pad);
  }
  (void)file.Detach();  // the handle is the caller's
  return ok ? 1 : 0;
}

int CTtf::GetFontFileData(BYTE** data, DWORD* size) {
  *data = nullptr;
  *size = 0;
  File file;
  if (!file.Create(nullptr)) return 0;
  DWORD length = 0;
  TableBlock block;
  bool ok = WriteFontFile(file.GetHandle()) && file.GetSize(&length);
  if (ok) {
    block.reset(AllocTableBlock(length));
    if (!block) ReportTtfError("could not allocate TT font data");
    ok = block && file.Seek(0, FILE_BEGIN) && file.Read(block.get(), length);
  }
  (void)file.CloseAndDelete(true);  // the data is read: a temporary file left behind does not change it
  if (!ok) return 0;
  *data = block.release();
  *size = length;
  return 1;
}
