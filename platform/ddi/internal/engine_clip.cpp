// Clip objects and their services.
#include "platform/ddi/internal/engine_clip.h"

#include <algorithm>
#include <atomic>

#include "platform/base/error.h"
#include "platform/ddi/internal/engine_path.h"

namespace platform::ddi {

namespace {

std::atomic<ULONG> clipUniq{1};

// A clip id unique in the process. Each thread takes the shared counter's
// ids in blocks, so that a drawing call pays no atomic operation for its
// clip; the ids stay distinct (they are not in call order across threads).
ULONG NextClipUniq() {
  constexpr ULONG kBlock = 1024;
  __attribute__((tls_model("initial-exec"))) thread_local ULONG next = 0, end = 0;
  if (next == end) {
    next = clipUniq.fetch_add(kBlock, std::memory_order_relaxed);
    end = next + kBlock;
  }
  return next++;
}

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

EngineClip::EngineClip(std::vector<RECTL> rects, bool pageOnly, const RECTL& page, const RECTL& drawing)
    : CLIPOBJ{}, rects_(std::move(rects)) {
  Describe(pageOnly, page, drawing);
}

void EngineClip::Assign(const RECTL* rects, size_t count, bool pageOnly, const RECTL& page, const RECTL& drawing) {
  static_cast<CLIPOBJ&>(*this) = CLIPOBJ{};
  rects_.assign(rects, rects + count);
  sorted_ = false;
  next_ = 0;
  Describe(pageOnly, page, drawing);
}

void EngineClip::Describe(bool pageOnly, const RECTL& page, const RECTL& drawing) {
  iUniq = NextClipUniq();
  iMode = TC_RECTANGLES;
  if (rects_.empty()) {
    iDComplexity = DC_RECT;
    iFComplexity = FC_RECT;
    return;
  }
  RECTL bounds = rects_[0];
  for (const RECTL& r : rects_) {
    bounds.left = std::min(bounds.left, r.left), bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right), bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  rclBounds = bounds;
  if (pageOnly && Inside(drawing, page)) {
    iDComplexity = DC_TRIVIAL;
    iFComplexity = FC_RECT;
  } else if (rects_.size() == 1) {
    iDComplexity = DC_RECT;
    iFComplexity = FC_RECT;
  } else {
    iDComplexity = DC_COMPLEX;
    iFComplexity = rects_.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  }
}

ULONG EngineClip::EnumStart(BOOL all, ULONG direction, ULONG limit) {
  // Banded rectangles come right-down; the other directions reverse the
  // bands, the rectangles within a band, or both. One rectangle has no
  // order: it is enumerated from the clip's own list.
  const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  const bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  sorted_ = rects_.size() > 1;
  if (sorted_) {
    order_ = rects_;
    std::stable_sort(order_.begin(), order_.end(), [up, left](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
      return left ? a.left > b.left : a.left < b.left;
    });
  }
  next_ = 0;
  if (all && rects_.size() <= limit) return static_cast<ULONG>(rects_.size());
  return 0xFFFFFFFF;
}

BOOL EngineClip::Enum(ULONG bytes, ENUMRECTS* out) {
  if (bytes < sizeof(ULONG)) return FALSE;
  const std::vector<RECTL>& order = sorted_ ? order_ : rects_;
  const size_t room = (bytes - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  const size_t take = std::min(room, order.size() - next_);
  out->c = static_cast<ULONG>(take);
  RECTL* target = out->arcl;
  for (size_t i = 0; i < take; ++i) target[i] = order[next_ + i];
  next_ += take;
  return next_ < order.size();
}

}  // namespace platform::ddi

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  if (pco == nullptr || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  return platform::ddi::ClipOf(pco)->EnumStart(bAll, iDirection, cLimit);
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  if (pco == nullptr || pv == nullptr) return FALSE;
  return platform::ddi::ClipOf(pco)->Enum(cj, reinterpret_cast<ENUMRECTS*>(pv));
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (pco == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* path = new platform::ddi::EnginePath();
  for (const RECTL& r : platform::ddi::ClipOf(pco)->Rects()) path->AddRectangle(r);
  return path;
}
