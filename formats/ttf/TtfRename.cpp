// Renaming a font file's family in place (RenameFontInData).
#include <cstring>
#include <string>
#include <vector>

#include "formats/SpanReader.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfConverters.h"
#include "formats/ttf/TtfLayout.h"
#include "formats/ttf/TtfRawData.h"
#include "platform/base/codepage.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"

using namespace ttf;

namespace {

// Renames a font's family inside the file's own bytes. FindNameTable locates the table,
// ConvertName turns its header and records but not its strings, CollectRecords gathers the records
// to rename and the old family, and RenameFontInData overwrites strings and lengths before it
// turns the records back. String offsets and the table's size stay as they are, so a name has to
// fit the room it already has. This cap limits both the new name and the old family read from the
// table.
constexpr size_t kMaxNewName = 127;

// Both pointers lead into the caller's font data. `length` is the string's size in bytes before
// renaming and so the most that may be written there.
struct RenamedRecord {
  BYTE* record;
  BYTE* string;
  size_t length;
  WORD platform;
};

bool FindNameTable(BYTE* data, size_t size, BYTE** table, size_t* length) {
  BeSpanReader r(data, size);
  const size_t count = r.U16At(kNumTables);
  if (!r.Ok() || !r.Fits(kOffsetTableSize, kTableRecordSize * count)) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t record = kOffsetTableSize + kTableRecordSize * i;
    if (!TagEquals(data + record, "name")) continue;
    const size_t offset = r.U32At(record + kRecordOffset);
    *length = r.U32At(record + kRecordLength);
    // The pointer handed out is formed only after the range check; a table that leaves the file
    // ends the search.
    if (!r.Fits(offset, *length)) return false;
    *table = data + offset;
    return true;
  }
  return false;
}

// The records to rename (IDs 1 and 4 of platforms 0, 1 and 3 whose string
// lies in the table), and the family each platform kind had.
std::vector<RenamedRecord> CollectRecords(BYTE* name, size_t length, std::string* macFamily,
                                          std::u16string* wideFamily) {
  std::vector<RenamedRecord> records;
  // The records are read without bounds checks here, so ConvertName must have accepted the table
  // first.
  const size_t count = LoadWord(name + kNameCount);
  const size_t strings = LoadWord(name + kNameStringOffset);
  bool haveMac = false, haveWide = false;
  for (size_t i = 0; i < count; ++i) {
    BYTE* record = name + kNameHeaderSize + kNameRecordSize * i;
    const WORD platform = LoadWord(record + kNamePlatform);
    const WORD nameId = LoadWord(record + kNameId);
    const size_t start = strings + LoadWord(record + kNameOffset);
    const size_t size = LoadWord(record + kNameLength);
    if ((nameId != 1 && nameId != 4) || platform > 3 || platform == 2) continue;
    // The order matters: length - start would wrap if start lay beyond the table.
    if (start > length || length - start < size) continue;
    BYTE* string = name + start;
    if (nameId == 1 && platform == 1 && !haveMac) {
      macFamily->assign(reinterpret_cast<const char*>(string), size < kMaxNewName ? size : kMaxNewName);
      haveMac = true;
    }
    // The first wide family is taken, and a later one in the system language replaces it.
    if (nameId == 1 && platform != 1 &&
        (!haveWide || LoadWord(record + kNameLanguage) == ProductInfo.SystemLanguageId)) {
      wideFamily->clear();
      // The strings are still big-endian, since the table was turned without them. The k + 1 test
      // drops an odd last byte.
      for (size_t k = 0; k + 1 < size && wideFamily->size() < kMaxNewName; k += 2) {
        wideFamily->push_back(static_cast<char16_t>(SwappedWord(string + k)));
      }
      haveWide = true;
    }
    records.push_back({record, string, size, platform});
  }
  return records;
}

}  // namespace

int RenameFontInData(BYTE* data, size_t size, LPSTR oldName, int oldNameSize, LPSTR newName, int newNameSize) {
  // Done before the first return, so the caller finds an empty text on every failure.
  if (oldName && oldNameSize > 0) oldName[0] = 0;
  if (data == nullptr || newName == nullptr || newNameSize < 1 || IsTrueTypeCollection(data, size)) return 0;
  BYTE* name = nullptr;
  size_t length = 0;
  if (!FindNameTable(data, size, &name, &length) || !ConvertName(name, length, false, TtfTurn::ToNative)) return 0;

  std::string macFamily;
  std::u16string wideFamily;
  std::vector<RenamedRecord> records = CollectRecords(name, length, &macFamily, &wideFamily);
  // strnlen keeps the read inside the buffer when newName has no terminator.
  std::string requested(newName, strnlen(newName, static_cast<size_t>(newNameSize)));
  std::u16string wanted = platform::Utf16FromAnsi(requested);
  if (wanted.size() > kMaxNewName) wanted.resize(kMaxNewName);
  if (!wanted.empty()) {
    // Every record gets the same text, cut to the room of the shortest one.
    size_t room = wanted.size();
    for (const RenamedRecord& r : records) {
      // Room is counted in characters: bytes on platform 1, two-byte units elsewhere. Strings with
      // room for none are passed over, or they would cut the name to nothing for all.
      const size_t chars = r.platform == 1 ? r.length : r.length / 2;
      if (chars != 0 && chars < room) room = chars;
    }
    // Cuts from the front: "~tmp1234" with room for 5 loses three characters and becomes "p1234".
    wanted.erase(0, wanted.size() - room);
    const std::string ansi = platform::AnsiFromUtf16(wanted);
    for (const RenamedRecord& r : records) {
      if (r.length == 0) continue;
      size_t written;
      if (r.platform == 1) {
        // In a double-byte code page `ansi` can have more bytes than `wanted` has characters, so
        // the copy is held to the record's own length.
        written = ansi.size() < r.length ? ansi.size() : r.length;
        std::memcpy(r.string, ansi.data(), written);
      } else {
        // Rounding down to even matters for a one-byte string: nothing is written and its length
        // becomes 0.
        written = 2 * wanted.size() < r.length ? 2 * wanted.size() : r.length & ~size_t{1};
        for (size_t k = 0; k < written / 2; ++k) WriteBigWord(r.string + 2 * k, wanted[k]);
      }
      // Stored in native order, so it must come before the turn back to file order. Bytes behind a
      // shorter name stay in the table unused.
      StoreWord(r.record + kNameLength, static_cast<WORD>(written));
    }
  }
  // Only lengths shrank since the table was checked: the turn cannot fail.
  (void)ConvertName(name, length, false, TtfTurn::ToFileOrder);

  if (macFamily.empty() && wideFamily.empty()) return 0;
  // The wide family is preferred; the platform 1 name serves only when there is none.
  const std::string family = wideFamily.empty() ? macFamily : platform::AnsiFromUtf16(wideFamily);
  if (oldName && oldNameSize > 0) CopyStringBounded(oldName, oldNameSize, family.c_str());
  CopyStringBounded(newName, newNameSize, wanted.empty() ? family.c_str() : platform::AnsiFromUtf16(wanted).c_str());
  // With oldName this is the length after cutting to its buffer, without it the family's full
  // length.
  return oldName ? lstrlenA(oldName) : static_cast<int>(family.size());
}
