// Bounded walking of the strings of a record body.
#include "formats/spool/RecordStrings.h"

#include "platform/base/codepage.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"

// Walks a record body with one shared position, so strings and WORDs can be read in turn. NextRaw
// finds a string's end and moves past it; NextString builds on that and converts the result to
// ANSI.
CRecordStrings::CRecordStrings(const BYTE* body, DWORD length, bool unicode)
    : body_(body), length_(body ? length : 0), unicode_(unicode) {}

bool CRecordStrings::NextWord(WORD* value) {
  *value = 0;
  if (position_ > length_ || length_ - position_ < 2) return false;
  *value = LoadLittleEndian16(body_ + position_);
  position_ += 2;
  return true;
}

bool CRecordStrings::NextRaw(std::string* out) {
  out->clear();
  if (AtEnd()) return false;
  const DWORD unit = unicode_ ? 2 : 1;
  while (length_ - position_ >= unit) {
    const BYTE* at = body_ + position_;
    position_ += unit;
    // A UTF-16 terminator needs both bytes zero: 41 00 is a letter, not an end.
    if (at[0] == 0 && (unit == 1 || at[1] == 0)) return true;
    out->append(reinterpret_cast<const char*>(at), unit);
  }
  // Passes a lone last byte too, so AtEnd turns true and a caller's loop stops.
  position_ = length_;
  return true;
}

bool CRecordStrings::NextString(LPSTR out, int size) {
  if (size > 0) out[0] = 0;
  // The whole string is consumed even when the output buffer cuts it short.
  std::string raw;
  if (!NextRaw(&raw)) return false;
  if (!unicode_) {
    CopyStringBounded(out, size, raw.c_str());
    return true;
  }
  std::u16string wide(raw.size() / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(LoadLittleEndian16(reinterpret_cast<const BYTE*>(raw.data()) + 2 * i));
  ConvertWideToAnsi(out, size, wide.c_str(), CP_ACP);
  return true;
}
