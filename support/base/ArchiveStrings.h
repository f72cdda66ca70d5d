// The WORD-counted strings of the settings records that embed fonts: a
// 16-bit little-endian count, then the text's bytes in the ANSI code page
// (both builds store 8-bit text, so the files are the same).
//
// Reads go through the archive's checked reads: a count beyond the bytes
// there throws CArchiveException (endOfFile) without consuming the text.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cstring.h"

// The most bytes that ReadArchiveStringDbcs keeps (the rest is read and
// dropped): its earlier form read into a buffer of 260.
constexpr int kArchiveDbcsStringKept = 259;
// The most bytes a count of 16 bits can say.
constexpr int kArchiveStringMaxBytes = 0xFFFF;

// A count n, then n bytes.
[[nodiscard]] CString ReadArchiveString(CArchive& archive);
// A count n; on a system whose language (ProductInfo.SystemLanguageName) is
// "Japanese" n counts characters, each a byte or a DBCS lead byte with its
// trail byte; elsewhere n counts bytes. At most kArchiveDbcsStringKept
// bytes are kept (never half a double-byte character), the rest skipped.
[[nodiscard]] CString ReadArchiveStringDbcs(CArchive& archive);
// The count and the bytes; a text of more than kArchiveStringMaxBytes
// bytes is cut there (never inside a double-byte character).
void WriteArchiveString(CArchive& archive, LPCTSTR text);
