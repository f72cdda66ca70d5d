// Where the fields of the TrueType structures lie: byte offsets and sizes
// of the published layouts, declared once for the converters, the parsers
// and the writers.
#pragma once

#include <cstddef>

namespace ttf {

// Offset table and table records.
constexpr size_t kOffsetTableSize = 12;
constexpr size_t kNumTables = 4;
constexpr size_t kTableRecordSize = 16;
constexpr size_t kRecordTag = 0;
constexpr size_t kRecordCheckSum = 4;
constexpr size_t kRecordOffset = 8;
constexpr size_t kRecordLength = 12;

// Collection header: tag, version, numFonts, then the offsets.
constexpr size_t kCollectionNumFonts = 8;
constexpr size_t kCollectionOffsets = 12;

// head
constexpr size_t kHeadSize = 54;
constexpr size_t kHeadCheckSumAdjustment = 8;
constexpr size_t kHeadUnitsPerEm = 18;
constexpr size_t kHeadCreated = 20;
constexpr size_t kHeadXMin = 36;
constexpr size_t kHeadMacStyle = 44;
constexpr size_t kHeadIndexToLocFormat = 50;

// hhea
constexpr size_t kHheaSize = 36;
constexpr size_t kHheaCaretOffset = 22;
constexpr size_t kHheaMetricDataFormat = 32;
constexpr size_t kHheaNumberOfHMetrics = 34;

// maxp: version 0.5 holds version and numGlyphs; version 1.0 fourteen words.
constexpr size_t kMaxpShortSize = 6;
constexpr size_t kMaxpFullSize = 32;
constexpr size_t kMaxpNumGlyphs = 4;

// OS/2: version 0 ends after usWinDescent; later versions add the code-page ranges.
constexpr size_t kOs2Version0Size = 78;
constexpr size_t kOs2Version1Size = 86;
constexpr size_t kOs2FsType = 8;
constexpr size_t kOs2UnicodeRange = 42;
constexpr size_t kOs2FsSelection = 62;
constexpr size_t kOs2FirstCharIndex = 64;
constexpr size_t kOs2LastCharIndex = 66;
constexpr size_t kOs2CodePageRange = 78;

// post
constexpr size_t kPostHeaderSize = 32;
constexpr size_t kPostNumGlyphs = 32;
constexpr size_t kPostNameIndex = 34;
constexpr unsigned kPostVersion2 = 0x00020000;
constexpr unsigned kPostStandardNames = 258;

// name
constexpr size_t kNameHeaderSize = 6;
constexpr size_t kNameCount = 2;
constexpr size_t kNameStringOffset = 4;
constexpr size_t kNameRecordSize = 12;
constexpr size_t kNamePlatform = 0;
constexpr size_t kNameEncoding = 2;
constexpr size_t kNameLanguage = 4;
constexpr size_t kNameId = 6;
constexpr size_t kNameLength = 8;
constexpr size_t kNameOffset = 10;

// cmap
constexpr size_t kCmapHeaderSize = 4;
constexpr size_t kCmapNumTables = 2;
constexpr size_t kEncodingRecordSize = 8;
constexpr size_t kEncodingPlatform = 0;
constexpr size_t kEncodingId = 2;
constexpr size_t kEncodingOffset = 4;
constexpr size_t kByteCmapSize = 262;
constexpr size_t kSegCountX2 = 6;
constexpr size_t kFormat4EndCode = 14;
constexpr size_t kFormat6FirstCode = 6;
constexpr size_t kFormat6EntryCount = 8;
constexpr size_t kFormat6Glyphs = 10;

// Composite glyph flags.
constexpr unsigned kArg1And2AreWords = 0x0001;
constexpr unsigned kWeHaveAScale = 0x0008;
constexpr unsigned kMoreComponents = 0x0020;
constexpr unsigned kWeHaveAnXAndYScale = 0x0040;
constexpr unsigned kWeHaveATwoByTwo = 0x0080;
constexpr size_t kGlyphHeaderSize = 10;

}  // namespace ttf
