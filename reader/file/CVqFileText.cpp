// CVqFile: text records: the text state, OpText and OpTextEx runs, their
// widths, the merging of runs on one baseline and the text hook.
#include "reader/file/CVqFile.h"

#include <cstring>
#include <vector>

#include "platform/base/codepage.h"
#include "reader/player/CMergedTextRun.h"
#include "support/base/text/BoundedText.h"

namespace {

// OpText's UTF-16 characters in the text code page: at most 255 characters
// of at most two bytes, and the terminator.
constexpr int kConvertedTextSize = 512;
// A run merges at most this many following records (each adds at least a
// character, so valid runs never reach it).
constexpr int kMaxMergedRecords = CMergedTextRun::kMaxCount;

constexpr const char kRunPastRecord[] = "holds a text run that runs past the record";
constexpr const char kStatePastRecord[] = "is too short for its text state";

DWORD PackPosition(const SPoint& position) {
  return static_cast<DWORD>(static_cast<WORD>(position.x)) | static_cast<DWORD>(static_cast<WORD>(position.y)) << 16;
}

}  // namespace

// --- The text state ----------------------------------------------------------------

int CVqFile::HandleTextState(RecordDescriptor* record) {
  TextState change;
  if (!DecodeTextState(record->data, record->consumed, &change)) return ReportBadRecord(record, kStatePastRecord);
  return SetTextState(record->data, record->consumed);
}

int CVqFile::SetTextState(const BYTE* body, DWORD length) {
  TextState change;
  if (!DecodeTextState(body, length, &change)) return ReportBadRecord(&record_, kStatePastRecord);
  textState_.mask = static_cast<BYTE>(textState_.mask | change.mask);
  if (change.mask & kTextStateFont) {
    textState_.fontId = change.fontId;
    if (!SelectFontOfState(change.fontId)) return 0;
  }
  if (change.mask & kTextStateColour) textState_.textColour = change.textColour;
  if (change.mask & kTextStateBackground) textState_.backgroundColour = change.backgroundColour;
  if (change.mask & kTextStateCodePage) textState_.codePage = change.codePage;
  if (change.mask & kTextStateBackgroundMode) textState_.backgroundMode = change.backgroundMode;
  return 1;
}

// --- Widths ------------------------------------------------------------------------------

bool CVqFile::IsDbcsTextFont() const { return currentFontIndex_ >= 0 && fonts_.At(currentFontIndex_).IsDbcs(); }

void CVqFile::ExpandAnsiWidths(LPCSTR text, int count, const BYTE* advances, int* out) const {
  const bool dbcs = IsDbcsTextFont();
  for (int i = 0; i < count; ++i) {
    out[i] = TextAdvance(advances, i);
    if (dbcs && i + 1 < count && IsDBCSLeadByteEx(textState_.codePage, static_cast<BYTE>(text[i]))) {
      out[i] += TextAdvance(advances, i + 1);
      out[++i] = 0;
    }
  }
}

// Characters are found by the text code page, whatever the font: one
// advance per UTF-16 character must stay with its character, and no
// advance beyond `advanceCount` is read.
void CVqFile::ExpandConvertedWidths(LPCSTR converted, int length, const BYTE* advances, int advanceCount,
                                    int* out) const {
  int character = 0;
  for (int i = 0; i < length; ++i, ++character) {
    out[i] = character < advanceCount ? TextAdvance(advances, character) : 0;
    if (i + 1 < length && IsDBCSLeadByteEx(textState_.codePage, static_cast<BYTE>(converted[i]))) out[++i] = 0;
  }
}

void CVqFile::WidenWidths(int count, const BYTE* advances, int* out) {
  for (int i = 0; i < count; ++i) out[i] = TextAdvance(advances, i);
}

// --- OpText ----------------------------------------------------------------------------------

int CVqFile::HandleText(RecordDescriptor* record) {
  // The record buffer keeps zero bytes after every body, so the text is
  // terminated also when it fills the body.
  if (record->consumed == 0) return ReportBadRecord(record, "is empty");
  TextInfo text;
  if (record->data[0] != 0 && !DecodeText(record->data, record->consumed, unicode_ != FALSE, &text)) {
    return ReportBadRecord(record, kRunPastRecord);
  }
  return OnText(record->data, record->consumed);
}

int CVqFile::OnText(BYTE* body, DWORD length) {
  if (length == 0 || body[0] == 0) return 1;
  TextInfo text;
  if (!DecodeText(body, length, unicode_ != FALSE, &text)) return ReportBadRecord(&record_, kRunPastRecord);
  if (!unicode_) {
    LPCSTR characters = reinterpret_cast<LPCSTR>(text.characters);
    ExpandAnsiWidths(characters, text.count, text.advances, ansiWidths_);
    return DrawTextAnsi(characters, text.count, &text.position, ansiWidths_);
  }
  for (int i = 0; i < text.count; ++i) wideUnits_[i] = TextUnit(text.characters, i);
  wideUnits_[text.count] = 0;
  char converted[kConvertedTextSize];
  ConvertWideToAnsi(converted, kConvertedTextSize, wideUnits_, textState_.codePage);
  const int convertedLength = static_cast<int>(strnlen(converted, kConvertedTextSize));
  ExpandConvertedWidths(converted, convertedLength, text.advances, text.count, ansiWidths_);
  return DrawTextAnsi(converted, convertedLength, &text.position, ansiWidths_);
}

int CVqFile::DrawTextAnsi(LPCSTR, int, const SPoint*, const int*) { return 1; }

// --- OpTextEx --------------------------------------------------------------------------------

int CVqFile::HandleTextEx(RecordDescriptor* record) {
  TextExInfo run;
  if (!DecodeTextEx(record->data, record->consumed, &run)) return ReportBadRecord(record, kRunPastRecord);
  return OnTextEx(record->data, record->consumed);
}

int CVqFile::OnTextEx(BYTE* body, DWORD length) {
  return mergeTextRuns_ ? MergeTextRuns(body, length) : PlayTextRecord(body, length);
}

// Joins the following OpTextEx records that continue the run on its
// baseline (CMergedTextRun) and plays the whole. The joined records are
// consumed: playback goes on after the last of them, so neither the record
// hook nor the XOR reduction sees them. Record ends come from the stored
// lengths, which hold for compressed records too.
int CVqFile::MergeTextRuns(BYTE* body, DWORD length) {
  TextExInfo first;
  if (!DecodeTextEx(body, length, &first)) return ReportBadRecord(&record_, kRunPastRecord);
  CMergedTextRun& run = mergedRun_;
  if (!run.Start(first)) {
    ReportError(kErrorAllocation, "could not allocate a text run", nullptr);
    return 0;
  }
  ReadState saved;
  SaveReadState(&saved);
  bool failed = false;
  bool keep = false;
  RecordDescriptor next{};
  for (int merged = 0; merged < kMaxMergedRecords && saved.position < fileSize_; ++merged) {
    position_ = saved.position;
    if (!ReadRecordLeavingPointer(&next, ReadHeaderOnly)) {
      failed = true;
      break;
    }
    if (next.opcode != OpTextEx) break;
    if (!ReadRecordBody(&next, next.remaining)) {
      failed = true;
      break;
    }
    // Read whole and not joined: playback goes on with this record.
    keep = true;
    TextExInfo following;
    if (!DecodeTextEx(next.data, next.consumed, &following) || !run.Accepts(following)) break;
    keep = false;
    if (!run.Append(following)) {
      ReportError(kErrorAllocation, "could not allocate a text run", nullptr);
      failed = true;
      break;
    }
    saved.position = next.bodyOffset + next.storedLength;
  }
  // The loop must not seek back into what was consumed. With nothing of the
  // record left unread, the next read goes through the position, not the
  // handle's pointer: neither the look-ahead nor the return seeks.
  record_.remaining = 0;
  if (keep) KeepLookedAhead(next);
  ReturnToReadState(saved);
  if (failed) return 0;
  std::vector<BYTE>& joined = mergedBody_;
  if (!run.Encode(&joined)) {
    ReportError(kErrorAllocation, "could not allocate a text run", nullptr);
    return 0;
  }
  return PlayTextRecord(joined.data(), static_cast<DWORD>(joined.size()));
}

void CVqFile::CopyRunUnits(const TextExInfo& run) {
  for (int i = 0; i < run.wideCount; ++i) {
    wideUnits_[i] = run.wide ? TextUnit(run.wide, i) : 0;
    glyphUnits_[i] = run.glyphs ? TextUnit(run.glyphs, i) : 0;
  }
  wideUnits_[run.wideCount] = 0;
  glyphUnits_[run.wideCount] = 0;
}

int CVqFile::PlayTextRecord(BYTE* body, DWORD length) {
  TextExInfo run;
  if (!DecodeTextEx(body, length, &run)) return ReportBadRecord(&record_, kRunPastRecord);
  LPSTR ansi = nullptr;
  const int* ansiWidths = nullptr;
  const int* wideWidths = nullptr;
  if (run.ansi) {
    // The terminator is in the body; whatever the file held there, the
    // text ends after its count.
    ansi = reinterpret_cast<LPSTR>(body + (run.ansi - body));
    ansi[run.ansiCount] = 0;
    ExpandAnsiWidths(ansi, run.ansiCount, run.ansiAdvances, ansiWidths_);
    ansiWidths = ansiWidths_;
  }
  if (run.wideAdvances) {
    WidenWidths(run.wideCount, run.wideAdvances, wideWidths_);
    wideWidths = wideWidths_;
  }
  CopyRunUnits(run);
  if (!respaceText_) return PlaySplitRun(run, ansi);
  return DrawTextRun(&run.position, ansi, run.ansiCount, ansiWidths, run.wide ? wideUnits_ : nullptr, run.wideCount,
                     wideWidths, run.glyphs ? glyphUnits_ : nullptr);
}

// One DrawTextRun per character, each made a terminated text of its own by
// zeroing the item after it for the call; the item is restored before
// anything else reads it.
int CVqFile::PlaySplitRun(const TextExInfo& run, LPSTR ansi) {
  SPoint at = run.position;
  const auto drawEach = [&](auto* units, bool wide) {
    for (int i = 0; i < run.wideCount; ++i) {
      const auto kept = units[i + 1];
      units[i + 1] = 0;
      const int drawn = wide ? DrawTextRun(&at, nullptr, 0, nullptr, wideUnits_ + i, 1, wideWidths_ + i, nullptr)
                             : DrawTextRun(&at, nullptr, 0, nullptr, nullptr, 1, wideWidths_ + i, glyphUnits_ + i);
      units[i + 1] = kept;
      if (!drawn) return 0;
      at.x = static_cast<SHORT>(at.x + wideWidths_[i]);
    }
    return 1;
  };
  if (run.wide) return drawEach(wideUnits_, true);
  if (!ansi) return run.glyphs ? drawEach(glyphUnits_, false) : 1;
  const bool dbcs = IsDbcsTextFont();
  for (int i = 0; i < run.ansiCount;) {
    const int count =
        dbcs && run.ansiCount - i >= 2 && IsDBCSLeadByteEx(textState_.codePage, static_cast<BYTE>(ansi[i])) ? 2 : 1;
    const char kept = ansi[i + count];
    ansi[i + count] = 0;
    const int drawn =
        DrawTextRun(&at, ansi + i, static_cast<WORD>(count), ansiWidths_ + i, nullptr, 0, nullptr, nullptr);
    ansi[i + count] = kept;
    if (!drawn) return 0;
    for (int j = i; j < i + count; ++j) at.x = static_cast<SHORT>(at.x + ansiWidths_[j]);
    i += count;
  }
  return 1;
}

int CVqFile::DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                         WORD wideCount, const int* wideWidths, const WORD* glyphs) {
  const TextHook hook = reinterpret_cast<TextHook>(callbacks_[1]);
  if (hook == nullptr) return 1;
  const FontEntry* font = currentFontIndex_ >= 0 ? &fonts_.At(currentFontIndex_) : nullptr;
  TextRunInfo run{};
  run.position = PackPosition(*position);
  run.ansi = ansi;
  run.ansiCount = ansiCount;
  run.ansiWidths = ansiWidths;
  run.wide = wide;
  run.wideCount = wideCount;
  run.wideWidths = wideWidths;
  run.glyphs = glyphs;
  run.textState = &textState_;
  run.logFont = font ? &font->LogFont() : nullptr;
  run.languageFlags = font ? font->languageFlags : 0;
  hook(this, &run, callbackUsers_[1]);
  return 1;
}
