// The compact path body of the spool format (OpStrokePathEx, OpFillPathEx,
// OpStrokeFillPathEx and OpClipPathEx), encoded from an engine path:
//
//   BYTE path flags (low byte of the path's fl)
//   subpath count: BYTE below 254, else 254 and a WORD
//   per subpath: BYTE flags (low byte of the PATHDATA flags), point count
//   (BYTE below 254, else 254 and a WORD), the points as SPoint
//
// Each piece the engine enumerates is one subpath of the body. Points are
// the engine's 28.4 coordinates shifted right by 4 (towards minus
// infinity) and clamped to the 16-bit range: a point beyond it is drawn at
// the edge of the coordinate space instead of wrapping to the other side.
// Line pieces are compressed by CompressPolyline; a compressed piece of a
// single point that both begins and ends a figure, and a piece without
// points, are left out. A piece of more than 65535 points, or a path of more
// than 65535 pieces, does not fit the count fields and is refused.
#pragma once

#include <vector>

#include "formats/spool/SpoolFormat.h"
#include "platform/ddi/winddi.h"

// What an encoded path holds.
struct PathSummary {
  DWORD size = 0;            // bytes of the body
  DWORD subpaths = 0;        // pieces written
  DWORD largestSubpath = 0;  // most points in one piece written
  SRect bounds = {};         // the engine's bounding box in device pixels
};

// The device coordinate of a 28.4 value, clamped to -32768..32767.
[[nodiscard]] SHORT FixToCoordinate(FIX value);

// Compresses a polyline already in 16 bits into `out` (room for `count`
// points) and answers the number of points kept: consecutive repeats are
// dropped, and a run of points along one horizontal or vertical line in one
// direction keeps only its end points; the first segment after a turn
// always starts a new run.
[[nodiscard]] DWORD CompressPolyline(const SPoint* points, DWORD count, SPoint* out);

// Encodes the whole path (enumerated from its start) into `body`, which is
// replaced; false when a count does not fit (last error
// ERROR_NOT_ENOUGH_MEMORY, as for a body that does not fit its buffer) or
// memory is short.
[[nodiscard]] bool EncodePath(PATHOBJ* path, std::vector<BYTE>& body, PathSummary* summary);
