// Decoding drawing states; stock brush colours.
#include "reader/player/DrawState.h"

#include <cstring>

#include "formats/SpanReader.h"

namespace {

// The bits pass through memcpy, as a pointer cast would break the aliasing rules; 0x41200000 reads
// as 10.0.
float ReadFloat(LeSpanReader& in) {
  const DWORD bits = in.U32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool DecodeDrawState(WORD mask, const BYTE* fields, DWORD length, DrawState* out) {
  *out = DrawState{};
  out->mask = mask;
  LeSpanReader in(fields, length);
  // The tests follow the packed order of the file, so moving one shifts the reads after it. Mask
  // 0x1020 over the bytes 05 00 03 sets the pen width to 5, then both the width byte and the pen
  // width to 3.
  if (mask & kStateEndCap) out->endCap = in.U8();
  if (mask & kStateLineJoin) out->lineJoin = in.U8();
  if (mask & kStateMiterLimit) out->miterLimit = ReadFloat(in);
  if (mask & kStatePenWidth) out->penWidth = in.S16();
  if (mask & kStatePenBrush) out->penBrush = in.U32();
  if (mask & kStateRop2) out->rop2 = in.U8();
  if (mask & kStatePenWidthByte) {
    out->penWidthByte = in.U8();
    out->penWidth = out->penWidthByte;
  }
  if (mask & kStateLineStyle) out->lineStyle = in.U8();
  if (mask & kStateFillBrush) out->fillBrush = in.U32();
  if (mask & kStateFillRop2) out->fillRop2 = in.U8();
  if (mask & kStateFillMode) out->fillMode = in.U8();
  return in.Ok();
}

DrawState PageDefaultDrawState() {
  DrawState state{};
  state.miterLimit = 10.0f;
  state.penWidth = 1;
  state.penBrush = kStockBlackBrush;
  state.rop2 = kRop2CopyPen;
  state.fillBrush = kStockWhiteBrush;
  state.fillRop2 = kRop2CopyPen;
  state.fillMode = kFillModeWinding;
  return state;
}

// `index` comes without the reference bits: 0x80000004, the whole stock black reference, fails the
// range test, while 4 gives 0x000000.
bool StockBrushColour(DWORD index, COLORREF* colour) {
  static const COLORREF kColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  if (index >= sizeof kColours / sizeof kColours[0]) {
    *colour = 0;
    return false;
  }
  *colour = kColours[index];
  return true;
}
