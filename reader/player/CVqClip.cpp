// Collecting clip areas.
#include "reader/player/CVqClip.h"

#include <cstring>
#include <vector>

#include "formats/SpanReader.h"
#include "formats/spool/PageRecords.h"
#include "formats/spool/SpoolGeometry.h"
#include "platform/base/memory.h"
#include "support/base/ByteOrder.h"
#include "support/system/ErrorReporter.h"

namespace {

// These sizes and offsets describe the accumulated block, whose header is patched in place as
// subpaths are added, so they must agree with the order of the Append calls below.
constexpr DWORD kPathHeaderSize = 11;   // bounds, flags, WORD count
constexpr DWORD kPathExHeaderSize = 4;  // flags, 254, WORD count
constexpr DWORD kFlagsAt = 8;           // VqPath: after the bounds
constexpr DWORD kCountAt = 9;
constexpr DWORD kPathExCountAt = 2;
constexpr BYTE kRectSubpathFlags = kSubpathBegin | kSubpathEnd | kSubpathCloseFigure;
constexpr BYTE kEllipseSubpathFlags = kRectSubpathFlags | kSubpathBeziers;
// A start point plus four Bezier segments of three points each.
constexpr int kEllipsePoints = 13;
constexpr DWORD kMaxCount = 0xFFFF;

bool AppendRect(CGlobalBuffer* out, const SRect& rect) {
  return out->AppendWord(static_cast<WORD>(rect.left)) && out->AppendWord(static_cast<WORD>(rect.top)) &&
         out->AppendWord(static_cast<WORD>(rect.right)) && out->AppendWord(static_cast<WORD>(rect.bottom));
}

bool AppendPoint(CGlobalBuffer* out, LONG x, LONG y) {
  // Coordinates are narrowed to the 16 bits the records store.
  return out->AppendWord(static_cast<WORD>(x)) && out->AppendWord(static_cast<WORD>(y));
}

bool AppendRectPoints(CGlobalBuffer* out, const SRect& r) {
  return AppendPoint(out, r.left, r.top) && AppendPoint(out, r.right, r.top) && AppendPoint(out, r.right, r.bottom) &&
         AppendPoint(out, r.left, r.bottom);
}

// Overwrites the 8 bytes of bounds in an existing header, where AppendRect would add to the end.
void StoreRect(BYTE* at, const SRect& rect) {
  StoreLittleEndian16(at, static_cast<WORD>(rect.left));
  StoreLittleEndian16(at + 2, static_cast<WORD>(rect.top));
  StoreLittleEndian16(at + 4, static_cast<WORD>(rect.right));
  StoreLittleEndian16(at + 6, static_cast<WORD>(rect.bottom));
}

SRect LoadRect(const BYTE* at) {
  LeSpanReader in(at, sizeof(SRect));
  return ReadSRect(in);
}

}  // namespace

CVqClip::CVqClip(const CVqClip& other) : kind_(other.kind_), data_(other.data_) {
  // The source had data but the copy has no block, so the copy becomes an empty clip rather than a
  // kind without its data.
  if (other.Size() != 0 && data_.GetData() == nullptr) kind_ = kNone;
}

CVqClip& CVqClip::operator=(const CVqClip& other) {
  if (&other == this) return *this;
  kind_ = other.kind_;
  // A source without a block needs no copy; freeing the old one is enough.
  if (other.data_.GetData() == nullptr) {
    data_.Free();
  } else if (!data_.CopyFrom(other.data_)) {
    kind_ = kNone;
  }
  return *this;
}

void CVqClip::Reset() {
  kind_ = kNone;
  data_.Free();
}

// Reports, empties the clip and returns 0, so callers can return its result directly. What was
// collected earlier is lost too.
int CVqClip::Fail(LPCSTR detail) {
  ShowInternalError(detail);
  Reset();
  return 0;
}

bool CVqClip::RectToPath(const SRect* rects, int count, CGlobalBuffer* out) {
  out->Free();
  if (count < 0 || static_cast<DWORD>(count) > kMaxCount) return false;
  SRect bounds = kEmptyContentRect;
  for (int i = 0; i < count; ++i) {
    // Normalising works on a copy and serves the bounds alone; the subpath below takes the corners
    // in the order given.
    SRect normal = rects[i];
    NormalizeSRect(&normal);
    UnionSRect(&bounds, &normal, &bounds);
  }
  // Each rectangle takes 19 bytes: flags, a WORD point count and four points of 4 bytes. Two
  // rectangles make 11 + 38 = 49 bytes.
  const DWORD size = kPathHeaderSize + 19 * static_cast<DWORD>(count);
  if (!out->Alloc(size, GMEM_MOVEABLE, 0) || !AppendRect(out, bounds) || !out->AppendByte(0) ||
      !out->AppendWord(static_cast<WORD>(count))) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!out->AppendByte(kRectSubpathFlags) || !out->AppendWord(4) || !AppendRectPoints(out, rects[i])) return false;
  }
  return true;
}

bool CVqClip::RectToPathEx(const SRect* rects, int count, CGlobalBuffer* out) {
  out->Free();
  if (count < 0 || static_cast<DWORD>(count) > kMaxCount) return false;
  // The extra marker byte before the point count makes 20 bytes per rectangle, so two take 4 + 40
  // = 44. This form has no bounds to compute.
  const DWORD size = kPathExHeaderSize + 20 * static_cast<DWORD>(count);
  if (!out->Alloc(size, GMEM_MOVEABLE, 0) || !out->AppendByte(0) || !out->AppendByte(kPathExWordCount) ||
      !out->AppendWord(static_cast<WORD>(count))) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!out->AppendByte(kRectSubpathFlags) || !out->AppendByte(kPathExWordCount) || !out->AppendWord(4) ||
        !AppendRectPoints(out, rects[i])) {
      return false;
    }
  }
  return true;
}

// The kind is checked first because it decides how the bytes are laid out.
bool CVqClip::GetPath(VqPath* out) const { return kind_ == kPath && DecodeVqPath(Data(), Size(), out); }

bool CVqClip::GetPathEx(VqPathEx* out) const { return kind_ == kPathEx && DecodeVqPathEx(Data(), Size(), out); }

void CVqClip::GetRects(SRect* out) const {
  // The count was RectCount(), which the caller sized `out` for.
  if (kind_ == kRects) (void)DecodeClipRects(Data(), Size(), out);
}

// The collected rectangles as a path of the given form, in place of them.
int CVqClip::ConvertRects(bool compact) {
  // The rectangles are copied out before Reset frees their block. Reset also sets kNone, which
  // makes the add below start a new path instead of converting again.
  std::vector<SRect> rects(static_cast<size_t>(RectCount()));
  GetRects(rects.data());
  Reset();
  return AddRectsAsPath(rects.data(), static_cast<int>(rects.size()), compact);
}

// Builds a temporary record and decodes it, so rectangles go through the same merging code as real
// paths. `converted` stays alive until the add returns.
int CVqClip::AddRectsAsPath(const SRect* rects, int count, bool compact) {
  CGlobalBuffer converted;
  if (compact) {
    VqPathEx path;
    if (!RectToPathEx(rects, count, &converted) || !DecodeVqPathEx(converted.GetData(), converted.GetPos(), &path)) {
      return Fail("CVqClip::RectToPathEx could not allocate an VqPathEx");
    }
    return AddPathEx(&path);
  }
  VqPath path;
  if (!RectToPath(rects, count, &converted) || !DecodeVqPath(converted.GetData(), converted.GetPos(), &path)) {
    return Fail("CVqClip::RectToPath could not allocate an VqPath");
  }
  return AddPath(&path);
}

int CVqClip::AddPath(const VqPath* path) {
  // The two path forms are not mixed; ignoring the new path counts as success.
  if (kind_ == kPathEx) return 1;
  // After a successful conversion the kind is kPath, so control passes the kNone branch and merges
  // the new path below.
  if (kind_ == kRects && !ConvertRects(false)) return 0;
  if (kind_ == kNone) {
    data_.Free();
    if (!data_.Alloc(kPathHeaderSize + path->subpathBytes, GMEM_MOVEABLE, 0) || !AppendRect(&data_, path->bounds) ||
        !data_.AppendByte(path->flags) || !data_.AppendWord(path->subpathCount) ||
        !data_.Append(path->subpaths, path->subpathBytes)) {
      return Fail("CVqClip::AddPath could not allocate an VqPath");
    }
    // Set once the whole block is written; a failure before this goes through Fail and leaves the
    // clip empty.
    kind_ = kPath;
    return 1;
  }
  const BYTE* head = data_.GetData();
  // Added as DWORD so that the sum can't wrap in 16 bits: 65000 + 1000 gives 66000 and is refused.
  const DWORD count = LoadLittleEndian16(head + kCountAt) + static_cast<DWORD>(path->subpathCount);
  if (count > kMaxCount) return Fail("CVqClip::AddPath: the clip has too many subpaths");
  // The old header values are read before Append, after which `head` may no longer point to the
  // block.
  SRect bounds = LoadRect(head);
  UnionSRect(&bounds, &path->bounds, &bounds);
  // The flags of both paths are combined, but a joined path is no longer a single ellipse, so that
  // mark is dropped.
  const BYTE flags = static_cast<BYTE>((head[kFlagsAt] | path->flags) & ~kPathIsEllipse);
  if (!data_.Append(path->subpaths, path->subpathBytes)) return Fail("CVqClip::AddPath could not allocate an VqPath");
  BYTE* moved = data_.GetData();  // the block may have moved
  // The header is brought up to date after the subpaths are in place, so its count matches the
  // data behind it.
  StoreRect(moved, bounds);
  moved[kFlagsAt] = flags;
  StoreLittleEndian16(moved + kCountAt, static_cast<WORD>(count));
  return 1;
}

int CVqClip::AddPathEx(const VqPathEx* path) {
  if (kind_ == kPath) return 1;
  // Converts to the compact form, so the collected rectangles and the new path share one layout.
  if (kind_ == kRects && !ConvertRects(true)) return 0;
  if (kind_ == kNone) {
    data_.Free();
    if (!data_.Alloc(kPathExHeaderSize + path->subpathBytes, GMEM_MOVEABLE, 0) || !data_.AppendByte(path->flags) ||
        !data_.AppendByte(kPathExWordCount) || !data_.AppendWord(path->subpathCount) ||
        !data_.Append(path->subpaths, path->subpathBytes)) {
      return Fail("CVqClip::AddPathEx could not allocate an VqPathEx");
    }
    kind_ = kPathEx;
    return 1;
  }
  const BYTE* head = data_.GetData();
  const DWORD count = LoadLittleEndian16(head + kPathExCountAt) + static_cast<DWORD>(path->subpathCount);
  if (count > kMaxCount) return Fail("CVqClip::AddPathEx: the clip has too many subpaths");
  // Flags and count are the whole header here, as this form stores no bounds to merge.
  const BYTE flags = static_cast<BYTE>((head[0] | path->flags) & ~kPathIsEllipse);
  if (!data_.Append(path->subpaths, path->subpathBytes)) {
    return Fail("CVqClip::AddPathEx could not allocate an VqPathEx");
  }
  BYTE* moved = data_.GetData();
  moved[0] = flags;
  StoreLittleEndian16(moved + kPathExCountAt, static_cast<WORD>(count));
  return 1;
}

int CVqClip::AddRects(const SRect* rects, int count) {
  // A path clip keeps its form: the rectangles become subpaths in whichever layout it already
  // uses.
  if (kind_ == kPath) return AddRectsAsPath(rects, count, false);
  if (kind_ == kPathEx) return AddRectsAsPath(rects, count, true);
  // With no rectangles to add, an empty or rectangle clip stays as it is, and its kind doesn't
  // change.
  if (count <= 0) return 1;
  if (kind_ == kNone) data_.Free();
  if (!data_.Alloc(static_cast<DWORD>(count) * sizeof(SRect), GMEM_MOVEABLE, 0)) {
    return Fail("CVqClip::AddRects could not allocate the rectangles");
  }
  for (int i = 0; i < count; ++i) {
    if (!AppendRect(&data_, rects[i])) return Fail("CVqClip::AddRects could not allocate the rectangles");
  }
  kind_ = kRects;
  return 1;
}

int CVqClip::AddClip(const BYTE* shape, DWORD length) {
  ShapeRecord record;
  if (!DecodeShape(shape, length, &record) ||
      (record.subtype != kShapeEllipseAlt && record.subtype != kShapeRectangle)) {
    Reset();
    return 1;
  }
  SRect box = {record.points[0].x, record.points[0].y, record.points[1].x, record.points[1].y};
  // The two points may be any pair of opposite corners; the ellipse formulas below need left <=
  // right and top <= bottom.
  NormalizeSRect(&box);
  // This uses the VqPath form, as the ellipse does, so on a VqPathEx clip the shape is ignored
  // with success.
  if (record.subtype == kShapeRectangle) return AddRectsAsPath(&box, 1, false);
  const LONG l = box.left, t = box.top, r = box.right, b = box.bottom;
  const LONG w = r - l, h = b - t;
  // Runs from the middle of the right side over the top, left and bottom back to the start, which
  // is stored twice to close the curve. Control points lie 2/9 of a side from the corners. A box
  // from (0, 0) to (90, 90) starts (90, 45), (90, 20), (70, 0), (45, 0). Integer division drops
  // fractions.
  const LONG points[kEllipsePoints][2] = {
      {r, t + h / 2},     {r, t + 2 * h / 9}, {l + 7 * w / 9, t}, {l + w / 2, t},     {l + 2 * w / 9, t},
      {l, t + 2 * h / 9}, {l, t + h / 2},     {l, t + 7 * h / 9}, {l + 2 * w / 9, b}, {l + w / 2, b},
      {l + 7 * w / 9, b}, {r, t + 7 * h / 9}, {r, t + h / 2}};
  CGlobalBuffer ellipse;
  // One subpath: 11 header bytes, 3 for its flags and point count, and 52 for the points, 66 in
  // all.
  bool built = ellipse.Alloc(kPathHeaderSize + 3 + 4 * kEllipsePoints, GMEM_MOVEABLE, 0) && AppendRect(&ellipse, box) &&
               ellipse.AppendByte(kPathHasBeziers | kPathIsEllipse) && ellipse.AppendWord(1) &&
               ellipse.AppendByte(kEllipseSubpathFlags) && ellipse.AppendWord(kEllipsePoints);
  // Stops at the first failed append, and the check below then reports it.
  for (int i = 0; built && i < kEllipsePoints; ++i) built = AppendPoint(&ellipse, points[i][0], points[i][1]);
  VqPath path;
  if (!built || !DecodeVqPath(ellipse.GetData(), ellipse.GetPos(), &path)) {
    return Fail("CVqClip::AddClip could not allocate an VqPath");
  }
  return AddPath(&path);
}
