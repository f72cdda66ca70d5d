// CTtf: the new name table of a subset (RebuildNameTable).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfFaceName.h"
#include "formats/ttf/TtfLayout.h"
#include "formats/ttf/TtfNameFormat.h"
#include "platform/base/codepage.h"

using namespace ttf;

namespace {

// One record of the table under construction. The string travels with its keys, so sorting the
// records cannot part a name from its ID, and offsets need not exist until the final order is
// known.
struct NameRecord {
  WORD platform, encoding, language, nameId;
  std::string bytes;  // ANSI bytes, or UTF-16 units in native order
};

// Gives the text as raw bytes without its terminator, since a name record carries an explicit
// length.
std::string WideBytes(const WCHAR* text) {
  return std::string(reinterpret_cast<const char*>(text), sizeof(WCHAR) * static_cast<size_t>(lstrlenW(text)));
}

// The face name of an entry, bounded by its 66-byte field.
std::string EntryName(const TtfFaceName& entry, bool wide) {
  // The field need not be terminated: a name that fills all 66 bytes ends at the bound. Wide names
  // end only where both bytes of a unit are 0, because a unit such as U+0100 holds one zero byte
  // of its own.
  const BYTE* name = entry.faceName;
  size_t length = 0;
  if (wide) {
    while (length + 1 < kFaceNameBytes && (name[length] | name[length + 1]) != 0) length += 2;
  } else {
    while (length < kFaceNameBytes && name[length] != 0) ++length;
  }
  return std::string(reinterpret_cast<const char*>(name), length);
}

// A PostScript name for an entry whose font has none: the family without
// blanks, which PostScript names may not hold.
std::string WithoutBlanks(const std::string& family, bool wide) {
  std::string out;
  const size_t step = wide ? 2 : 1;
  // Moves by whole characters, so an odd last byte of a wide name is dropped. The high byte must
  // be 0 as well, or U+2020 would pass for a blank. "Old Face" gives "OldFace".
  for (size_t i = 0; i + step <= family.size(); i += step) {
    const bool blank = wide ? (family[i] == ' ' && family[i + 1] == 0) : family[i] == ' ';
    if (!blank) out.append(family, i, step);
  }
  return out;
}

}  // namespace

// Writes five records (name IDs 1, 2, 3, 4 and 6) for each entry with a supported key and replaces
// the whole table with them. Returns 0 when there is no parsed name table, when a 16-bit field
// would overflow or when memory runs out; the old table is untouched in those cases.
int CTtf::RebuildNameTable(const TtfFaceName* faceNames, int count, int bold, int italic) {
  CTtfTable* table = FindTable("name");
  if (table == nullptr || name_.data == nullptr) return 0;
  std::vector<NameRecord> records;
  for (int e = 0; e < count; ++e) {
    const TtfFaceName& entry = faceNames[e];
    const WORD key = entry.GetPlatformKey();
    if (key != kMacRomanKey && key != kWindowsUnicodeKey) continue;
    const bool wide = key == kWindowsUnicodeKey;
    const std::string family = EntryName(entry, wide);
    std::string style, full, unique;
    if (wide) {
      WCHAR familyText[kTtfNameChars] = {}, outFamily[kTtfNameChars], outStyle[kTtfNameChars], outFull[kTtfNameChars];
      WCHAR outUnique[kTtfNameChars];
      // The buffer starts zeroed and the copy leaves its last unit alone, so the text is
      // terminated even when the family is too long and gets cut.
      std::memcpy(familyText, family.data(), std::min(family.size(), sizeof familyText - sizeof(WCHAR)));
      FormatStyleNamesW(familyText, bold, italic, outFamily, outStyle, outFull);
      // The unique name is made from the full name, so this has to follow FormatStyleNamesW.
      FormatUniqueNameW(outUnique, kTtfNameChars, outFull);
      style = WideBytes(outStyle);
      full = WideBytes(outFull);
      unique = WideBytes(outUnique);
    } else {
      char familyText[kTtfNameChars] = {}, outFamily[kTtfNameChars], outStyle[kTtfNameChars], outFull[kTtfNameChars];
      char outUnique[kTtfNameChars];
      std::memcpy(familyText, family.data(), std::min(family.size(), sizeof familyText - 1));
      FormatStyleNames(familyText, bold, italic, outFamily, outStyle, outFull);
      FormatUniqueName(outUnique, kTtfNameChars, outFull);
      style = outStyle;
      full = outFull;
      unique = outUnique;
    }
    // The two extra bytes take the double zero that GetNameString appends after the string.
    BYTE postScript[2 * kTtfNameChars + 2];
    // Name ID 6 is the PostScript name. It is looked up under the entry's own platform, encoding
    // and language in name_, the table being replaced, and the returned length leaves out the
    // terminator.
    const int found = GetNameString(entry.platformID, entry.encodingID, entry.languageID, 6, postScript,
                                    static_cast<int>(sizeof postScript));
    std::string postScriptName =
        found > 0 ? std::string(reinterpret_cast<const char*>(postScript), static_cast<size_t>(found))
                  : WithoutBlanks(family, wide);
    const WORD p = entry.platformID, c = entry.encodingID, l = entry.languageID;
    records.push_back({p, c, l, 1, family});
    records.push_back({p, c, l, 2, style});
    records.push_back({p, c, l, 4, full});
    records.push_back({p, c, l, 6, postScriptName});
    records.push_back({p, c, l, 3, unique});
  }
  // Readers may search the records by halves, so they go in the format's
  // order: platform, encoding, language, name ID.
  std::stable_sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
    // Entries with equal keys keep their input order, as the sort is stable.
    if (a.platform != b.platform) return a.platform < b.platform;
    if (a.encoding != b.encoding) return a.encoding < b.encoding;
    if (a.language != b.language) return a.language < b.language;
    return a.nameId < b.nameId;
  });
  const size_t stringStart = kNameHeaderSize + kNameRecordSize * records.size();
  size_t size = stringStart;
  for (const NameRecord& record : records) size += record.bytes.size();
  // Count, string start, lengths and offsets are all stored as 16-bit words. Bounding the total of
  // the strings by 65535 bounds each length and offset too.
  if (records.size() > 0xFFFF || stringStart > 0xFFFF || size - stringStart > 0xFFFF) {
    ReportTtfError("could not allocate TtfNameTable");
    return 0;
  }
  BYTE* block = AllocTableBlock(size);
  if (block == nullptr) {
    ReportTtfError("could not allocate TtfNameTable");
    return 0;
  }
  StoreWord(block, 0);
  StoreWord(block + kNameCount, static_cast<WORD>(records.size()));
  StoreWord(block + kNameStringOffset, static_cast<WORD>(stringStart));
  size_t offset = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const NameRecord& record = records[i];
    BYTE* out = block + kNameHeaderSize + kNameRecordSize * i;
    StoreWord(out + kNamePlatform, record.platform);
    StoreWord(out + kNameEncoding, record.encoding);
    StoreWord(out + kNameLanguage, record.language);
    StoreWord(out + kNameId, record.nameId);
    StoreWord(out + kNameLength, static_cast<WORD>(record.bytes.size()));
    // Offsets count from the start of the strings, not of the table: after a first string of 10
    // bytes the second record gets 10.
    StoreWord(out + kNameOffset, static_cast<WORD>(offset));
    std::memcpy(block + stringStart + offset, record.bytes.data(), record.bytes.size());
    offset += record.bytes.size();
  }
  return SetTableData(table, block, static_cast<DWORD>(size), 1, 1);
}
