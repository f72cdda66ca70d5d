// CVqClip: a clip area collected from drawing records, as the XOR reduction
// turns the mask of an XOR-mask-XOR sequence into a clip.
//
// The clip is empty (kind 0), a VqPath (kind 11), a list of SRects (kind
// 12) or a VqPathEx (kind 33); the kinds are the opcodes of the clip records
// that carry the same data, and the data is laid out as those records' bodies
// (little-endian). An accumulated VqPathEx always holds its subpath count in
// the WORD form (254 and a WORD).
//
// Adding a VqPathEx to a VqPath clip or the reverse is ignored; rectangles
// join a path clip as rectangle subpaths, and a rectangle clip becomes a
// path clip when a path joins it. Failures (memory, a subpath count beyond
// a WORD) are reported through the error reporter and return 0; the clip
// is then reset. One thread.
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "formats/spool/VqPath.h"
#include "platform/base/types.h"
#include "support/system/CGlobalBuffer.h"

class CVqClip {
 public:
  static constexpr BYTE kNone = 0;
  static constexpr BYTE kPath = OpClipPath;
  static constexpr BYTE kRects = OpClipRects;
  static constexpr BYTE kPathEx = OpClipPathEx;

  CVqClip() = default;
  CVqClip(const CVqClip& other);
  CVqClip& operator=(const CVqClip& other);

  [[nodiscard]] int AddPath(const VqPath* path);
  [[nodiscard]] int AddPathEx(const VqPathEx* path);
  [[nodiscard]] int AddRects(const SRect* rects, int count);
  // An OpShape body: subtype 6 (rectangle) joins as a rectangle path,
  // subtype 4 (the alternative ellipse) as a 13-point Bezier path of its
  // bounding box; any other subtype (and a body too short for its points)
  // drops what was collected (kind 0) and succeeds.
  [[nodiscard]] int AddClip(const BYTE* shape, DWORD length);
  void Reset();

  BYTE Kind() const { return kind_; }
  const BYTE* Data() const { return data_.GetData(); }
  DWORD Size() const { return data_.GetData() ? data_.GetPos() : 0; }
  int RectCount() const { return kind_ == kRects ? static_cast<int>(Size() / sizeof(SRect)) : 0; }
  // The collected path, decoded; false for another kind.
  [[nodiscard]] bool GetPath(VqPath* out) const;
  [[nodiscard]] bool GetPathEx(VqPathEx* out) const;
  // The collected rectangles (RectCount() of them) into `out`.
  void GetRects(SRect* out) const;

  // A VqPath of 11 + 19n bytes: the bounds of the normalised rectangles,
  // path flags 0, one closed subpath (flags 0x0B) of four points per
  // rectangle: (left, top), (right, top), (right, bottom), (left, bottom).
  [[nodiscard]] static bool RectToPath(const SRect* rects, int count, CGlobalBuffer* out);
  // A VqPathEx of 4 + 20n bytes: flags 0, 254 and the WORD count, then per
  // rectangle flags 0x0B, 254, WORD 4 and the same four points.
  [[nodiscard]] static bool RectToPathEx(const SRect* rects, int count, CGlobalBuffer* out);

 private:
  int Fail(LPCSTR detail);
  [[nodiscard]] int AddRectsAsPath(const SRect* rects, int count, bool compact);
  [[nodiscard]] int ConvertRects(bool compact);

  BYTE kind_ = kNone;
  CGlobalBuffer data_;
};
