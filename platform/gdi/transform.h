// Mapping modes and the world transform: how logical coordinates become
// device pixels. Plain values; no handles.
#pragma once

#include "platform/base/types.h"

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};

namespace platform {

// An affine map: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  void Apply(double x, double y, double* ox, double* oy) const {
    *ox = m11 * x + m21 * y + dx;
    *oy = m12 * x + m22 * y + dy;
  }
  // This map followed by `then`.
  Matrix Then(const Matrix& then) const;
  // False for a singular map.
  bool Invert(Matrix* out) const;
};

struct MappingState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  Matrix world;
};

// The map from logical to device coordinates.
Matrix DeviceMatrix(const MappingState& mapping);

// Sets the mode's fixed extents for a device of the given size in pixels
// and millimetres (ignored for MM_TEXT, MM_ISOTROPIC and MM_ANISOTROPIC).
void SetMappingMode(MappingState* mapping, int mode, SIZE pixels, SIZE millimetres);

// MM_ISOTROPIC keeps one unit equally long on both axes by shrinking the
// viewport extent of the larger scale.
void AdjustIsotropic(MappingState* mapping);

}  // namespace platform
