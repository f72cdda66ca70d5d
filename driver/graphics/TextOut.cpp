/*
 * Turns the engine's text calls into font, text state and text records of the job stream.
 * DrvTextOut leads to TextOutWorker, which registers the font, fills an opaque rectangle if
 * needed, collects the glyphs and has RecordGlyphs cut them into runs. WriteTextRecord puts the
 * clip and the text state in front of each run where they changed. A FontRecord hangs on the
 * engine's font object and carries the serial of the document it was last written to, so it is
 * written again for a new document; DrvDestroyFont frees it.
 */
#include "driver/graphics/TextOut.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "driver/graphics/DocumentLifecycle.h"
#include "driver/graphics/RectFill.h"
#include "formats/spool/TextRecords.h"
#include "platform/base/error.h"

namespace {

// Also serves as the mask that keeps the three colour bytes of a value.
constexpr DWORD kWhite = 0xFFFFFF;
constexpr BYTE kNearBlack = 9;
constexpr BYTE kNearWhite = 246;
// The engine's mark for a brush that is not one solid colour.
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;
constexpr ROP4 kPatCopy = 0xF0F0;
// LOGFONT fields of a recorded font.
constexpr LONG kBoldWeight = 700;
constexpr BYTE kAnsiCharSet = 0;
constexpr BYTE kDefaultCharSet = 1;
constexpr BYTE kOutPrecisionTrueType = 7;  // OUT_TT_ONLY_PRECIS
constexpr BYTE kClipEmbedded = 0x80;       // CLIP_EMBEDDED
constexpr BYTE kClipTrueType = 0x20;       // CLIP_LH_ANGLES
constexpr BYTE kProofQuality = 2;
constexpr size_t kFaceChars = 31;
// The flags word of an embedded-font reference: the reference form, and
// a vertical ("@") face.
constexpr WORD kEmbeddedReference = 1;
constexpr WORD kEmbeddedVertical = 5;

SHORT Clamp16(LONG value) { return static_cast<SHORT>(std::clamp<LONG>(value, -32768, 32767)); }

// Swapped corners are put in order, so the result has left <= right and top <= bottom.
SRect ClampedRect(const RECTL& rect) {
  return {Clamp16(std::min(rect.left, rect.right)), Clamp16(std::min(rect.top, rect.bottom)),
          Clamp16(std::max(rect.left, rect.right)), Clamp16(std::max(rect.top, rect.bottom))};
}

SPoint Transformed(XFORMOBJ* xform, LONG x, LONG y) {
  POINTL point{x, y};
  // The point is transformed in place; without a transform it is only clamped.
  if (xform != nullptr) (void)XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &point, &point);
  return {Clamp16(point.x), Clamp16(point.y)};
}

bool AllChannels(DWORD color, bool (*test)(BYTE)) {
  return test(color & 0xFF) && test((color >> 8) & 0xFF) && test((color >> 16) & 0xFF);
}

const WCHAR* FamilyName(const IFIMETRICS* metrics) {
  // The field is a byte offset from the start of the metrics. Callers check it for 0 first, as
  // that would give the metrics themselves as the name.
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(metrics) + metrics->dpwszFamilyName);
}

// The face-name field of a font that names its embedded file.
void WriteEmbeddedReference(LOGFONTW& logFont, DWORD recordId, bool vertical) {
  // The reference takes the place of the face name: the record id in bytes 0 to 3, the flags in
  // bytes 6 and 7, zeros elsewhere.
  BYTE field[sizeof logFont.lfFaceName] = {};
  const WORD flags = vertical ? kEmbeddedVertical : kEmbeddedReference;
  std::memcpy(field, &recordId, sizeof recordId);
  std::memcpy(field + 6, &flags, sizeof flags);
  std::memcpy(logFont.lfFaceName, field, sizeof field);
}

DWORD SolidOr(BRUSHOBJ* brush, DWORD otherwise) {
  // Pattern brushes have no single colour, so they are treated like a missing brush.
  if (brush == nullptr || brush->iSolidColor == kNoSolidColor) return otherwise;
  return brush->iSolidColor & kWhite;
}

// Either rectangle may have its corners swapped; shared edges count as inside.
bool Inside(const RECTL& inner, const RECTL& outer) {
  return std::min(inner.left, inner.right) >= std::min(outer.left, outer.right) &&
         std::min(inner.top, inner.bottom) >= std::min(outer.top, outer.bottom) &&
         std::max(inner.left, inner.right) <= std::max(outer.left, outer.right) &&
         std::max(inner.top, inner.bottom) <= std::max(outer.top, outer.bottom);
}

// The glyphs of a string: codes and positions, every glyph of the string.
struct CollectedGlyphs {
  // Both vectors run in parallel: entry i of each belongs to the same glyph, and they must have
  // the same length.
  std::vector<WCHAR> codes;
  std::vector<POINTL> positions;
};

void CollectGlyphs(STROBJ* string, CollectedGlyphs* out) {
  const ULONG count = string->cGlyphs;
  const LONG advance = static_cast<LONG>(string->ulCharInc);
  // The codes are copied from the string without a null check, so the caller has to make sure that
  // pwszOrg is set.
  out->codes.assign(string->pwszOrg, string->pwszOrg + count);
  out->positions.clear();
  out->positions.reserve(count);
  if (string->pgp != nullptr) {
    for (ULONG i = 0; i < count; ++i) {
      POINTL point = string->pgp[i].ptl;
      // With a fixed advance only the first position is taken from the engine, and the others are
      // counted on from it: a start of 100 and an advance of 60 give 100, 160, 220, all on the
      // first glyph's y.
      if (advance != 0 && i != 0) point = {out->positions.back().x + advance, out->positions.front().y};
      out->positions.push_back(point);
    }
    return;
  }
  // Without a position array the glyphs come in batches, and the enumeration has to be restarted
  // before the first one.
  STROBJ_vEnumStart(string);
  BOOL more = TRUE;
  while (more && out->positions.size() < count) {
    ULONG batch = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(string, &batch, &glyphs);
    for (ULONG i = 0; i < batch && glyphs != nullptr && out->positions.size() < count; ++i) {
      POINTL point = glyphs[i].ptl;
      // The first glyph of each batch keeps the position the engine gave; only those behind it are
      // counted on by the advance.
      if (advance != 0 && i != 0) point.x = out->positions.back().x + advance;
      out->positions.push_back(point);
    }
  }
  // An enumeration that ends early yields fewer positions than codes; the surplus codes are
  // dropped to keep the vectors parallel.
  out->codes.resize(out->positions.size());
}

// Whether glyph i continues the run of glyph i - 1 on its baseline, left to
// right, with a step an int16 holds.
bool Continues(const std::vector<POINTL>& positions, size_t i) {
  const POINTL& previous = positions[i - 1];
  const POINTL& point = positions[i];
  return point.y == previous.y && point.x >= previous.x && point.x - previous.x <= 32767;
}

BOOL RecordGlyphs(DriverPdev& pdev, CLIPOBJ* clip, const TextRunState& state, const RECTL& background,
                  const CollectedGlyphs& glyphs, bool glyphIndices) {
  const size_t count = glyphs.positions.size();
  bool oneBaseline = true;
  // The test covers the whole string: a single break in the baseline makes every glyph a record of
  // its own, including those that would have formed a run.
  for (size_t i = 1; i < count && oneBaseline; ++i) oneBaseline = Continues(glyphs.positions, i);
  size_t start = 0;
  while (start < count) {
    // Runs on one baseline go in records of up to kMaxRunGlyphs glyphs,
    // anything else glyph by glyph, each with its own position.
    const size_t length = oneBaseline ? std::min<size_t>(count - start, kMaxRunGlyphs) : 1;
    const WCHAR* codes = glyphs.codes.data() + start;
    // Exactly one of the two pointers is set, and that choice decides the record's form. Glyph
    // indexes arrive in the same 16-bit array as characters.
    TextRun run{glyphIndices ? nullptr : codes, glyphIndices ? reinterpret_cast<const WORD*>(codes) : nullptr,
                glyphs.positions.data() + start, static_cast<DWORD>(length)};
    if (!WriteTextRecord(pdev, clip, state, background, run)) return FALSE;
    start += length;
  }
  return TRUE;
}

BOOL TextOutWorker(DriverPdev& pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* opaque, BRUSHOBJ* foreground,
                   BRUSHOBJ* opaqueBrush) {
  if (string == nullptr || font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Comes first because the text state refers to the font by its id, and the font record has to
  // stand in the stream before that.
  const FontRecord* record = RegisterFont(pdev, font);
  if (record == nullptr) return FALSE;
  // Text without a solid brush becomes black, a background without one white.
  TextRunState state{record->body.id, SolidOr(foreground, 0), opaqueBrush ? SolidOr(opaqueBrush, kWhite) : kWhite,
                     STROBJ_dwGetCodePage(string), opaque != nullptr ? kBackgroundOpaque : kBackgroundTransparent};
  BOOL result = TRUE;
  // Written before the glyphs, as a later fill would cover them. When the fill fails no text is
  // recorded.
  if (opaque != nullptr && !Inside(*opaque, string->rclBkGround)) {
    // The reader paints the glyphs' cells of an opaque run; an opaque
    // rectangle that reaches beyond them is a fill of its own.
    result = WriteRectFill(pdev, clip, *opaque, BrushToColor(pdev, opaqueBrush), kPatCopy);
  }
  if (result && string->pwszOrg != nullptr && string->cGlyphs != 0) {
    CollectedGlyphs glyphs;
    CollectGlyphs(string, &glyphs);
    result =
        RecordGlyphs(pdev, clip, state, string->rclBkGround, glyphs, (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0);
  }
  ClearFontFiles(*pdev.fontTableNode);
  return result;
}

}  // namespace

// --- Fonts -------------------------------------------------------------------------

bool IsEmbeddedFont(FONTOBJ* font) {
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  if (metrics == nullptr) return false;
  // A font with an embedding id counts as embedded at once; others must be TrueType and carry one
  // of the two embedding permissions.
  if (metrics->lEmbedId != 0) return true;
  return (metrics->flInfo & FM_INFO_TECH_TRUETYPE) != 0 &&
         (metrics->fsType & (FM_READONLY_EMBED | FM_EDITABLE_EMBED)) != 0;
}

void DescribeFont(FONTOBJ* font, FontRecordBody* body) {
  // The body is written to the stream byte for byte, so fields not set below, and any padding,
  // must hold zeros.
  std::memset(body, 0, sizeof *body);
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  LOGFONTW& logFont = body->logFont;
  const bool trueType = metrics != nullptr && (metrics->flInfo & FM_INFO_TECH_TRUETYPE) != 0;
  if (metrics != nullptr) {
    logFont.lfWeight = metrics->usWinWeight;
    // Simulated bold lifts a weight of 400 to 700 but leaves one of 900 alone.
    if ((font->flFontType & FO_SIM_BOLD) != 0 && logFont.lfWeight < kBoldWeight) logFont.lfWeight = kBoldWeight;
    logFont.lfItalic = (metrics->fsSelection & FM_SEL_ITALIC) != 0 || (font->flFontType & FO_SIM_ITALIC) != 0;
    logFont.lfUnderline = (metrics->fsSelection & FM_SEL_UNDERSCORE) != 0;
    logFont.lfStrikeOut = (metrics->fsSelection & FM_SEL_STRIKEOUT) != 0;
    // The ANSI character set is recorded as the default one; other sets are kept.
    logFont.lfCharSet = metrics->jWinCharSet == kAnsiCharSet ? kDefaultCharSet : metrics->jWinCharSet;
    logFont.lfPitchAndFamily = metrics->jWinPitchAndFamily;
  }
  logFont.lfOutPrecision = trueType ? kOutPrecisionTrueType : 0;
  logFont.lfClipPrecision = IsEmbeddedFont(font) ? kClipEmbedded : trueType ? kClipTrueType : 0;
  logFont.lfQuality = kProofQuality;
  // The bytes behind the name's terminator keep this 0xFF filling. At most 31 characters are
  // copied, which leaves room for the terminator, and a font without a name gets an empty one.
  std::memset(logFont.lfFaceName, 0xFF, sizeof logFont.lfFaceName);
  size_t length = 0;
  if (metrics != nullptr && metrics->dpwszFamilyName != 0) {
    const WCHAR* name = FamilyName(metrics);
    while (length < kFaceChars && name[length] != 0) ++length;
    std::memcpy(logFont.lfFaceName, name, length * sizeof(WCHAR));
  }
  logFont.lfFaceName[length] = 0;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  // The identity stands in when the font has no transform.
  XFORML matrix{1, 0, 0, 1, 0, 0};
  if (xform != nullptr) (void)XFORMOBJ_iGetXform(xform, &matrix);
  const FLOATL values[6] = {matrix.eM11, matrix.eM12, matrix.eM21, matrix.eM22, matrix.eDx, matrix.eDy};
  std::memcpy(body->transform, values, sizeof values);
  // The em height as an upward vector and, below it, the average character width as a horizontal
  // one, both taken from font units through the font's transform. Missing metrics give a zero
  // length.
  body->emVector = Transformed(xform, 0, metrics != nullptr ? -metrics->fwdUnitsPerEm : 0);
  body->widthVector = Transformed(xform, metrics != nullptr ? metrics->fwdAveCharWidth : 0, 0);
}

FontRecord* RegisterFont(DriverPdev& pdev, FONTOBJ* font) {
  auto* record = static_cast<FontRecord*>(font->pvConsumer);
  if (record == nullptr) {
    record = new (std::nothrow) FontRecord{};
    if (record == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    DescribeFont(font, &record->body);
    // Not an offset: the next value of the font counter.
    record->body.id = MakeObjectId(kObjectOffsetLimit, g_fontIdCounter);
    // From here the font object owns the record, so the failure returns below do not delete it;
    // the next call finds it again and tries once more.
    font->pvConsumer = record;
  }
  DocumentState& document = *pdev.document;
  // A serial equal to the document's means that the font record is already in this stream.
  if (record->documentSerial == document.serial) return record;
  // EmbedFontFile looks this entry up and fails without it, so it has to be added first.
  if (!AddFontEntry(*pdev.fontTableNode, font)) return nullptr;
  if (IsEmbeddedFont(font)) {
    FontTableEntry* embedded = nullptr;
    if (!EmbedFontFile(pdev, font, &embedded)) return nullptr;
    if (embedded != nullptr) {
      const IFIMETRICS* metrics = FONTOBJ_pifi(font);
      // The "@" is read from the metrics and not from the record, whose face name may already be a
      // reference from an earlier document.
      const bool vertical = metrics != nullptr && metrics->dpwszFamilyName != 0 && FamilyName(metrics)[0] == u'@';
      WriteEmbeddedReference(record->body.logFont, embedded->recordId, vertical);
    }
  }
  CRecordWriter& writer = document.writer;
  // Read after the font file was embedded, since that moves the stream on: the id has to be the
  // offset at which this font record begins.
  if (writer.StreamOffset() < kObjectOffsetLimit) record->body.id = writer.StreamOffset() | kObjectIdIsOffset;
  if (!WriteFontRecord(pdev, *record)) return nullptr;
  ++writer.Statistics().fontRecords;
  // Set last, so a font whose record could not be written is not taken as registered.
  record->documentSerial = document.serial;
  return record;
}

// TRUE with a null `referTo` means that the file is a collection; RegisterFont then does not turn
// the face name into a reference.
BOOL EmbedFontFile(DriverPdev& pdev, FONTOBJ* font, FontTableEntry** referTo) {
  *referTo = nullptr;
  FontTableEntry* entry = FindFontEntry(*pdev.fontTableNode, font);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A record id of 0 means that the file has not been written; a later call with the same entry
  // reuses the id.
  if (entry->recordId == 0) {
    // A file whose record size would not fit the size field is refused.
    if (entry->file == nullptr || entry->fileSize > 0xFFFFFFFF - 2 * sizeof(DWORD)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    CRecordWriter& writer = pdev.Writer();
    const DWORD offset = writer.StreamOffset();
    // Beyond the range of offset ids the engine's own number of the font is used.
    const DWORD id = offset < kObjectOffsetLimit ? offset | kObjectIdIsOffset : font->iUniq;
    // The declared size covers the id, the length and the file, so the two extra DWORDs must match
    // the writes that follow. The first failing step ends the chain.
    if (!writer.RecordBegin(OpEmbeddedFont, entry->fileSize + 2 * sizeof(DWORD), false) ||
        !writer.StreamWriteDword(id) || !writer.StreamWriteDword(entry->fileSize) ||
        !writer.StreamWriteBuffered(entry->file, entry->fileSize) || !writer.RecordFinish()) {
      return FALSE;
    }
    entry->recordId = id;
    ++writer.Statistics().embeddedFonts;
  }
  if (!entry->collection) *referTo = entry;
  return TRUE;
}

BOOL WriteFontRecord(DriverPdev& pdev, const FontRecord& record) {
  // Only the body goes out; the document serial is the driver's own bookkeeping.
  return pdev.Writer().RecordWrite(OpFont, sizeof record.body, &record.body);
}

// --- Text state and runs ------------------------------------------------------------

BOOL WriteColorState(DriverPdev& pdev, const TextRunState& state) {
  DWORD textColor = state.textColor & kWhite;
  DWORD backColor = state.backColor & kWhite;
  // Near-black text stays readable on the page even where the background
  // was black: that background turns white. Other text keeps its
  // background (white text on black must stay visible).
  if (AllChannels(textColor, [](BYTE c) { return c <= kNearBlack; })) {
    // Each channel has to pass: 0x090909 becomes black, while 0x0A0000 stays as it is.
    textColor = 0;
    if (backColor == 0) backColor = kWhite;
  } else if (AllChannels(textColor, [](BYTE c) { return c >= kNearWhite; })) {
    textColor = kWhite;
  }
  DocumentState& document = *pdev.document;
  TextStateValues& page = document.textState;
  const BYTE valid = document.textStateValid;
  BYTE mask = 0;
  // A value counts as changed while its valid bit is unset, whatever the stored value happens to
  // be.
  auto differs = [&](BYTE bit, DWORD current, DWORD wanted) { return (valid & bit) == 0 || current != wanted; };
  if (differs(kTextStateFont, page.fontId, state.fontId)) mask |= kTextStateFont;
  if (differs(kTextStateColour, page.textColor, textColor)) mask |= kTextStateColour;
  if (differs(kTextStateBackground, page.backColor, backColor)) mask |= kTextStateBackground;
  // Code page 0 stands for none given and leaves the one on the page in force.
  if (state.codePage != 0 && differs(kTextStateCodePage, page.codePage, state.codePage)) mask |= kTextStateCodePage;
  if (differs(kTextStateBackgroundMode, page.backMode, state.backMode)) mask |= kTextStateBackgroundMode;
  if (mask == 0) return TRUE;
  // Room for the largest body: the mask, four DWORDs and the one-byte background mode, 18 bytes in
  // all.
  BYTE body[1 + 4 * sizeof(DWORD) + 1];
  DWORD size = 0;
  body[size++] = mask;
  auto put = [&](BYTE bit, DWORD value) {
    if ((mask & bit) == 0) return;
    std::memcpy(body + size, &value, sizeof value);
    size += sizeof value;
  };
  // The mask says which values are present but not where, so this order is part of the record's
  // format.
  put(kTextStateFont, state.fontId);
  put(kTextStateColour, textColor);
  put(kTextStateBackground, backColor);
  put(kTextStateCodePage, state.codePage);
  if ((mask & kTextStateBackgroundMode) != 0) body[size++] = state.backMode;
  if (!document.writer.RecordWrite(OpTextState, size, body)) return FALSE;
  // The adjusted colours are remembered, not those of the caller; otherwise near-black text would
  // differ from the stored black every time and be written again.
  page = {state.fontId, textColor, backColor, (mask & kTextStateCodePage) ? state.codePage : page.codePage,
          state.backMode};
  document.textStateValid |= mask;
  return TRUE;
}

// Must give exactly the bytes that WriteTextRecord then writes. Ten wide characters take 1 for the
// flags, 1 for the count, 22 for the codes with their terminator, 4 for the first point and 20 for
// the steps: 48 bytes.
DWORD TextRecordSize(BYTE flags, DWORD ansiCount, DWORD count) {
  DWORD size = 1;
  if ((flags & kTextAnsi) != 0) size += ansiCount + 2;
  if ((flags & (kTextWide | kTextGlyphs)) != 0) size += 1;
  if ((flags & kTextWide) != 0) size += 2 * count + 2;
  if ((flags & kTextGlyphs) != 0) size += 2 * count;
  return size + sizeof(SPoint) + 2 * count;
}

BOOL WriteTextRecord(DriverPdev& pdev, CLIPOBJ* clip, const TextRunState& state, const RECTL& background,
                     const TextRun& run) {
  if ((run.characters == nullptr && run.glyphIndices == nullptr) || run.count == 0) return TRUE;
  // The count is stored in one byte; RecordGlyphs keeps to this limit by cutting long runs.
  if (run.count > kMaxRunGlyphs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SRect bounds = ClampedRect(background);
  // Both may write records of their own, so they have to be done before the text record is begun.
  if (!SelectClip(pdev, clip, &bounds) || !WriteColorState(pdev, state)) return FALSE;
  const BYTE flags = run.characters != nullptr ? kTextWide : kTextGlyphs;
  CRecordWriter& writer = pdev.Writer();
  const void* codes = run.characters != nullptr ? static_cast<const void*>(run.characters) : run.glyphIndices;
  // Only wide characters are followed by a zero word; TextRecordSize counts it for that form
  // alone.
  BOOL ok = writer.RecordBegin(OpTextEx, TextRecordSize(flags, 0, run.count), false) && writer.StreamWriteByte(flags) &&
            writer.StreamWriteByte(static_cast<BYTE>(run.count)) &&
            writer.StreamWrite(codes, run.count * sizeof(WORD)) && (flags != kTextWide || writer.StreamWriteWord(0));
  const SPoint first = {Clamp16(run.positions[0].x), Clamp16(run.positions[0].y)};
  ok = ok && writer.StreamWritePoint(first.x, first.y);
  LONG previous = first.x;
  for (DWORD i = 1; i < run.count && ok; ++i) {
    // Steps are taken between clamped positions, so adding them up leads back to those positions.
    // For x values 100, 160 and 230 the point holds 100 and the steps are 60, 70 and the closing
    // 0.
    const LONG x = Clamp16(run.positions[i].x);
    ok = writer.StreamWriteWord(static_cast<WORD>(static_cast<SHORT>(Clamp16(x - previous))));
    previous = x;
  }
  // The last glyph has no successor, but the size counts one step for each glyph, so a zero fills
  // its place.
  ok = ok && writer.StreamWriteWord(0) && writer.RecordFinish();
  if (!ok) return FALSE;
  // The page bounds grow only by text that was recorded in full.
  AccumulateBounds(pdev, bounds);
  return TRUE;
}

// --- Hooks -------------------------------------------------------------------------

extern "C" BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* /*prclExtra*/,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* /*pptlOrg*/,
                           MIX /*mix*/) {
  DriverPdev* pdev = ValidatePdev(pso, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true,
                       [&]() -> BOOL { return TextOutWorker(*pdev, pstro, pfo, pco, prclOpaque, pboFore, pboOpaque); });
}

extern "C" void DrvDestroyFont(FONTOBJ* pfo) {
  if (pfo == nullptr) return;
  // Deleting null is harmless, so a font that was never registered needs no test.
  delete static_cast<FontRecord*>(pfo->pvConsumer);
  // Cleared so that the font object does not keep a pointer to the freed record.
  pfo->pvConsumer = nullptr;
}
