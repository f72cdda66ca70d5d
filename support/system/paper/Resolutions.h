// The printer's seven standard resolutions, in dots per inch: 150, 300,
// 360, 600, 720, 1200 and 1440, at indexes 0 to 6. Re-entrant; no state.
#pragma once

constexpr int kStdResolutionCount = 7;

// The resolution at `index`, the index clamped to 0..6.
int GetStdResolution(int index);
// 300, the resolution of a default XDM.
int GetDefaultResolution();
// The index of `dpi` in the list, or -1. When `insertPosition` is given it
// is set to -1 first; when dpi is absent it becomes the index of the first
// larger resolution (it stays -1 when dpi is larger than all).
int FindStdResolution(int dpi, int* insertPosition);
