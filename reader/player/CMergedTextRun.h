// CMergedTextRun: consecutive OpTextEx runs on one baseline joined into one
// run (the run merging of CVqFile::OnTextEx, which the PDF converter turns
// on so that a word drawn in pieces stays one piece of text).
//
// A run starts from a decoded OpTextEx (TextRecords.h) and takes further
// runs while Accepts says they join: the next run starts right of the x of
// the last character so far and on the same y; it carries the same kinds of
// characters (ANSI, UTF-16, glyph ids, each present in both or in neither);
// both have characters of the kind whose advances place them (ANSI when
// present, else the wide advances), since the last of those advances is
// where the gap to the next run is kept; ANSI characters come without
// other kinds; and the counts stay at most 255. Joining sets the last
// advance to the gap, so that every character keeps its x. x values are
// int16, as in the file, and wrap as the file's writer computed them.
//
// Memory: the run holds copies of the characters and advances; Start and
// Append return false when they cannot grow (the run is then unusable).
// One thread.
#pragma once

#include <vector>

#include "formats/spool/SpoolFormat.h"
#include "formats/spool/TextRecords.h"
#include "platform/base/types.h"

class CMergedTextRun {
 public:
  // The counts a run may reach (the count fields are bytes).
  static constexpr int kMaxCount = 255;

  [[nodiscard]] bool Start(const TextExInfo& run);
  [[nodiscard]] bool Accepts(const TextExInfo& next) const;
  [[nodiscard]] bool Append(const TextExInfo& next);
  // The run as an OpTextEx body.
  [[nodiscard]] bool Encode(std::vector<BYTE>* body) const;

  // The x of the last character so far.
  SHORT EndX() const { return endX_; }
  int AnsiCount() const { return static_cast<int>(ansi_.size()); }
  int WideCount() const { return static_cast<int>(wideAdvances_.size()); }

 private:
  BYTE flags_ = 0;
  SPoint position_{};
  SHORT endX_ = 0;
  std::vector<BYTE> ansi_;
  std::vector<WORD> wide_;
  std::vector<WORD> glyphs_;
  std::vector<SHORT> ansiAdvances_;
  std::vector<SHORT> wideAdvances_;
};
