// Decoding the text records.
#include "formats/spool/TextRecords.h"

#include "formats/SpanReader.h"
#include "formats/spool/SpoolGeometry.h"
#include "support/base/ByteOrder.h"

namespace {

constexpr size_t kAdvanceSize = 2;
constexpr size_t kUnitSize = 2;

// The characters and their terminator of `width` bytes (its value is not
// looked at: the characters are always used by their count); null (and the
// reader failed) when they do not fit.
const BYTE* TakeTerminated(LeSpanReader& in, size_t count, size_t width) {
  // The count covers the characters alone, so an empty string still needs its terminator: one
  // byte, or two for UTF-16 units.
  const BYTE* characters = in.Take(count * width);
  return in.Take(width) ? characters : nullptr;
}

}  // namespace

TextState PageDefaultTextState() {
  TextState state{};
  state.backgroundColour = 0xFFFFFF;
  state.backgroundMode = kBackgroundTransparent;
  return state;
}

// The fields are read without a check in between; the one Ok() at the end covers them all, so
// `change` is meaningful only after true. Absent fields stay 0, which is also a possible stored
// value, so the mask alone tells whether a field was present. A mask of 0xC0 takes 1 + 4 + 4 = 9
// bytes.
bool DecodeTextState(const BYTE* body, DWORD length, TextState* change) {
  *change = TextState{};
  LeSpanReader in(body, length);
  change->mask = in.U8();
  // These tests follow the order of the fields in the body; swapping two of them would decode the
  // wrong bytes whenever both are present.
  if (change->mask & kTextStateFont) change->fontId = in.U32();
  if (change->mask & kTextStateColour) change->textColour = in.U32();
  if (change->mask & kTextStateBackground) change->backgroundColour = in.U32();
  if (change->mask & kTextStateCodePage) change->codePage = in.U32();
  if (change->mask & kTextStateBackgroundMode) change->backgroundMode = in.U8();
  return in.Ok();
}

bool DecodeText(const BYTE* body, DWORD length, bool unicode, TextInfo* out) {
  *out = TextInfo{};
  LeSpanReader in(body, length);
  out->count = in.U8();
  out->characters = TakeTerminated(in, out->count, unicode ? kUnitSize : 1);
  out->position = ReadSPoint(in);
  // Advances are counted per character, not per byte. Three UTF-16 characters make a body of 1 + 6
  // + 2 + 4 + 6 = 19 bytes.
  out->advances = in.Take(out->count * kAdvanceSize);
  return in.Ok();
}

bool DecodeTextEx(const BYTE* body, DWORD length, TextExInfo* out) {
  *out = TextExInfo{};
  LeSpanReader in(body, length);
  out->flags = in.U8();
  if (out->flags & kTextAnsi) {
    out->ansiCount = in.U8();
    out->ansi = TakeTerminated(in, out->ansiCount, 1);
  }
  // Wide characters and glyph ids share a single count byte, read once even when both flags are
  // set.
  if (out->flags & (kTextWide | kTextGlyphs)) out->wideCount = in.U8();
  if (out->flags & kTextWide) out->wide = TakeTerminated(in, out->wideCount, kUnitSize);
  // Unlike the two character arrays, the glyph ids have no terminator to skip.
  if (out->flags & kTextGlyphs) out->glyphs = in.Take(out->wideCount * kUnitSize);
  // Taking zero bytes yields the current address without moving the reader, so this must come just
  // before ReadSPoint consumes the position.
  out->positionBytes = in.Take(0);
  out->position = ReadSPoint(in);
  if (out->flags & kTextAnsi) out->ansiAdvances = in.Take(out->ansiCount * kAdvanceSize);
  if (out->flags & (kTextWide | kTextGlyphs)) out->wideAdvances = in.Take(out->wideCount * kAdvanceSize);
  // The reader has now passed the last advance, so its position is the size of the run. Two ANSI
  // characters alone give 1 + 1 + 2 + 1 + 4 + 4 = 13.
  out->size = static_cast<DWORD>(in.Pos());
  return in.Ok();
}

SHORT TextAdvance(const BYTE* advances, int index) {
  // The cast restores the sign: stored 0xFFFE is an advance of -2. The index is not checked here,
  // so callers must keep it below the decoded count.
  return static_cast<SHORT>(LoadLittleEndian16(advances + static_cast<size_t>(index) * kAdvanceSize));
}

WORD TextUnit(const BYTE* units, int index) {
  return LoadLittleEndian16(units + static_cast<size_t>(index) * kUnitSize);
}
