// libFuzzer target of the DEVMODE records of one character build (built as
// fuzz_devmode_a and fuzz_devmode_w): the bytes as a record from outside
// (a record body, a registry value), recognised, copied into the older
// private layouts, read as a whole XDM and measured, upkept and copied out
// for every caller's layout, merged into a default record, compared and
// converted to the other width, as the printer does with a record it is
// handed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/base/ProductInfo.h"
#include "support/system/HeapMemory.h"
#include "support/system/paper/DevModeMerge.h"
#include "support/system/paper/DevModeRecords.h"
#include "support/system/paper/Xdm.h"
#include "support/system/paper/XdmLayouts.h"
#include "support/system/paper/XdmPaper.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

// Keeps a computed value alive, so that nothing is optimised away.
volatile long sink;

// Copies the private part into the layout's record, as a reader of an older
// record does, and reads its fields by value.
template <typename Layout>
void ReadOlderLayout(const BYTE* priv, int privateSize) {
  if (privateSize < static_cast<int>(sizeof(Layout))) std::abort();  // the size table and the layouts disagree
  alignas(4) Layout layout;
  std::memcpy(&layout, priv, sizeof layout);
  sink = layout.XdmPrivateMask + layout.Resolution + layout.MarginLeft + layout.MarginTop + layout.MarginRight +
         layout.MarginBottom + layout.ShowDlg + layout.DefaultFont[0];
}

void ReadPrivatePart(const BYTE* priv, int privateSize, int version) {
  const bool wide = PrivateLayoutHasWideStrings(privateSize, version);
  switch (version) {
    case 0:
      wide ? ReadOlderLayout<XdmPrivateV0W>(priv, privateSize) : ReadOlderLayout<XdmPrivateV0>(priv, privateSize);
      break;
    case 1:
      wide ? ReadOlderLayout<XdmPrivateV1W>(priv, privateSize) : ReadOlderLayout<XdmPrivateV1>(priv, privateSize);
      break;
    case 2:
      wide ? ReadOlderLayout<XdmPrivateV2W>(priv, privateSize) : ReadOlderLayout<XdmPrivateV2>(priv, privateSize);
      break;
    case 3:
    case 4:
      wide ? ReadOlderLayout<XdmPrivateV3W>(priv, privateSize) : ReadOlderLayout<XdmPrivateV3>(priv, privateSize);
      break;
    default:
      break;
  }
}

// Everything the printer asks of a whole record.
void MeasureXdm(const XDM& xdm) {
  SIZE dots, millimetres;
  GetXdmPaperSize(xdm, &dots, &millimetres);
  for (int resolution : {0, 72, 300, 1440, 65535}) GetXdmPaperSizeAtRes(xdm, resolution, &dots, &millimetres);
  RECT paper, printable;
  GetXdmPaperRect(xdm, &paper);
  GetXdmPrintableRect(xdm, &printable);
  sink = dots.cx + millimetres.cy + paper.right + printable.bottom + GetXdmMarginLeftMm(xdm) + GetXdmMarginTopMm(xdm) +
         GetXdmMarginRightMm(xdm) + GetXdmMarginBottomMm(xdm) + GetXdmMarginLeftDots(xdm) + GetXdmMarginTopDots(xdm) +
         GetXdmMarginRightDots(xdm) + GetXdmMarginBottomDots(xdm);
}

// The record copied out for each caller's layout; whatever is copied must
// fit what the copy says it wrote.
void CopyOut(const XDM& xdm, const DEVMODE* callerDevMode) {
  static std::vector<BYTE> out(sizeof(XDM));
  for (int version = -1; version <= kXdmLayoutVersion; ++version) {
    const int privateSize = version < 0 ? 0 : GetPrivateLayoutSize(version);
    const DWORD written = CopyDevModeForLayout(out.data(), static_cast<DWORD>(out.size()), xdm, privateSize, version);
    if (written > out.size()) std::abort();
  }
  if (CopyDevModeToCaller(out.data(), static_cast<DWORD>(out.size()), xdm, callerDevMode) > out.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder; boxes answer by
  // themselves.
  static const std::string root = MakeFuzzFolder("devmode");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int privateSize = 0;
  int version = -1;
  if (!GetPrivateDevModeLayoutInBytes(data, size, &privateSize, &version)) return 0;
  // The bytes hold the whole record: the checks of a record in memory must
  // agree with those of the bytes, and read no further than they did.
  const DEVMODE* devMode = reinterpret_cast<const DEVMODE*>(data);
  int memorySize = 0;
  int memoryVersion = -1;
  if (!GetPrivateDevModeLayout(devMode, &memorySize, &memoryVersion) || memorySize != privateSize ||
      memoryVersion != version) {
    std::abort();
  }
  if (version >= 0) ReadPrivatePart(data + sizeof(DEVMODE), privateSize, version);

  // Merged into a default record, as the printer merges an application's
  // DEVMODE, and compared and converted to the other width and back.
  XDM merged;
  InitDefaultDevMode(nullptr, merged);
  MergeDevMode(devMode, merged);
  MeasureXdm(merged);
  if (!EqualDevModes(devMode, devMode)) std::abort();
#ifdef UNICODE
  DEVMODEA* other = DevModeWToA(devMode, size);
  DEVMODEW* back = other ? DevModeAToW(other, sizeof(DEVMODEA) + other->dmDriverExtra) : nullptr;
#else
  DEVMODEW* other = DevModeAToW(devMode, size);
  DEVMODEA* back = other ? DevModeWToA(other, sizeof(DEVMODEW) + other->dmDriverExtra) : nullptr;
#endif
  if (other && (!back || back->dmDriverExtra != devMode->dmDriverExtra)) std::abort();
  FreeMem(back);
  FreeMem(other);

  // A record without the current private part contributes its public
  // fields to a default one. Either may hold any value in any field.
  XDM xdm;
  if (!ReadXdmFromBytes(data, size, xdm)) {
    InitDefaultDevMode(nullptr, xdm);
    std::memcpy(&xdm.dm, data, sizeof xdm.dm);
    xdm.dm.dmDriverExtra = kXdmPrivateSize;
  }
  MeasureXdm(xdm);
  CopyOut(xdm, devMode);
  SetFormNameFromPaperSize(xdm);
  MeasureXdm(xdm);
  ResetCustomPaper(xdm);
  MeasureXdm(xdm);
  return 0;
}
