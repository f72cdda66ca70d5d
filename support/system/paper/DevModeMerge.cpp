// The merge of a DEVMODE of any accepted layout into an XDM.
#include "support/system/paper/DevModeMerge.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/muldiv.h"
#include "support/base/text/BoundedText.h"
#include "support/system/paper/CCustomPaperForms.h"

namespace {

// Overlays the settings of a source DEVMODE on an XDM that already holds values; in general a
// field is taken only when the source's mask marks it. MergeDevMode drives the merge: it finds the
// layout, takes the private resolution, merges the public part, which needs that resolution for
// custom papers, and then the private part. The private merges are stacked, each calling the one
// for the layout before it and adding its own fields, and as templates they serve 8-bit and wide
// records alike.
constexpr WORD kDefaultJpegQuality = 75;

// A string field of a private layout into an 8-bit field of the XDM. The
// source may fill its field without a terminator.
template <size_t kSourceLength, size_t kSize>
void CopyText(const CHAR (&source)[kSourceLength], CHAR (&out)[kSize]) {
  // One element more than the field and zeroed, so that a field filled to its last character still
  // ends: 32 characters get a buffer of 33.
  CHAR whole[kSourceLength + 1] = {};
  std::memcpy(whole, source, kSourceLength);
  CopyStringBounded(out, static_cast<int>(kSize), whole);
}

template <size_t kSourceLength, size_t kSize>
void CopyText(const WCHAR (&source)[kSourceLength], CHAR (&out)[kSize]) {
  WCHAR whole[kSourceLength + 1] = {};
  std::memcpy(whole, source, sizeof source);
  ConvertWideToAnsi(out, static_cast<int>(kSize), whole, CP_ACP);
}

template <class Char, size_t kLength>
bool IsEmptyField(const Char (&field)[kLength]) {
  return field[0] == 0;
}

// Copies a field whose bit the source's mask has, and sets the bit.
template <class T>
void TakeField(DWORD mask, DWORD bit, T value, T& out, DWORD& outMask) {
  if (mask & bit) {
    out = value;
    outMask |= bit;
  }
}

// The fields every layout has (version 0's application name overlaps its
// version word and is never taken).
template <class Layout>
void MergeCommon(const Layout& source, XDM& xdm, bool hasAppName) {
  XdmPrivate& priv = xdm.priv;
  const DWORD mask = source.XdmPrivateMask;
  if (hasAppName && !IsEmptyField(source.XdmAppName)) {
    // Converted into a scratch buffer first, so that a client process name can be turned away
    // while the XDM's own name is still intact. No mask bit is asked; a non-empty name is enough.
    CHAR name[sizeof priv.XdmAppName] = {};
    CopyText(source.XdmAppName, name);
    if (!IsClientProcessName(name)) std::memcpy(priv.XdmAppName, name, sizeof name);
  }
  TakeField<WORD>(mask, XDMF_RESOLUTION, source.Resolution, priv.Resolution, priv.XdmPrivateMask);
  TakeField<SHORT>(mask, XDMF_MARGINLEFT, source.MarginLeft, priv.MarginLeft, priv.XdmPrivateMask);
  TakeField<SHORT>(mask, XDMF_MARGINTOP, source.MarginTop, priv.MarginTop, priv.XdmPrivateMask);
  TakeField<SHORT>(mask, XDMF_MARGINRIGHT, source.MarginRight, priv.MarginRight, priv.XdmPrivateMask);
  TakeField<SHORT>(mask, XDMF_MARGINBOTTOM, source.MarginBottom, priv.MarginBottom, priv.XdmPrivateMask);
  TakeField<WORD>(mask, XDMF_SHOWDLG, source.ShowDlg, priv.ShowDlg, priv.XdmPrivateMask);
  // A 0 taken from the source becomes 1. The source's mask is tested, so a 0 that was in the XDM
  // before and was not replaced stays.
  if ((mask & XDMF_SHOWDLG) && priv.ShowDlg == 0) priv.ShowDlg = 1;
  // An empty font name is passed over even when its bit is set, and the XDM keeps the font it has.
  if ((mask & XDMF_DEFAULTFONT) && !IsEmptyField(source.DefaultFont)) {
    CopyText(source.DefaultFont, priv.DefaultFont);
    priv.XdmPrivateMask |= XDMF_DEFAULTFONT;
  }
}

template <class Layout>
void MergeLayout1(const Layout& source, XDM& xdm) {
  MergeCommon(source, xdm, true);
  const DWORD mask = source.XdmPrivateMask;
  TakeField<WORD>(mask, XDMF_COMPRESSION, source.Compression, xdm.priv.Compression, xdm.priv.XdmPrivateMask);
  TakeField<WORD>(mask, XDMF_PATHESCAPES, source.PathEscapes, xdm.priv.PathEscapes, xdm.priv.XdmPrivateMask);
}

template <class Layout>
void MergeLayout2(const Layout& source, XDM& xdm) {
  MergeLayout1(source, xdm);
  const DWORD mask = source.XdmPrivateMask;
  TakeField<WORD>(mask, XDMF_AUTOEM, source.AutoEm, xdm.priv.AutoEm, xdm.priv.XdmPrivateMask);
  TakeField<WORD>(mask, XDMF_UNITS, source.Units, xdm.priv.Units, xdm.priv.XdmPrivateMask);
  // No mask bit is asked for this field: a text that is not empty is the only sign that the source
  // set it.
  if (!IsEmptyField(source.PrinterEm)) CopyText(source.PrinterEm, xdm.priv.PrinterEm);
}

template <class Layout>
void MergeLayout3(const Layout& source, XDM& xdm) {
  MergeLayout2(source, xdm);
  TakeField<WORD>(source.XdmPrivateMask, XDMF_RESDOWNSAMP, source.ResDownSamp, xdm.priv.ResDownSamp,
                  xdm.priv.XdmPrivateMask);
}

// Copies the private bytes into the layout's record (they are unaligned
// and may lie anywhere in the source) and merges them.
template <class Layout, class Merge>
void MergeBytes(const BYTE* bytes, XDM& xdm, Merge merge) {
  // The copy gives the merge an aligned record to read fields from. The caller must have checked
  // that sizeof(Layout) bytes can be read at bytes.
  alignas(8) Layout layout;
  std::memcpy(&layout, bytes, sizeof layout);
  merge(layout, xdm);
}

void ResolvePaper(const DEVMODE* source, XDM& xdm, int resolution) {
  DEVMODE& out = xdm.dm;
  const SHORT id = source->dmPaperSize;
  // Windows reserves ids from 256 (DMPAPER_USER) upwards for custom papers. An id below that needs
  // no list: it is taken as it is, and the form name is derived from it.
  if (id < 256) {
    out.dmPaperSize = id;
    out.dmFields |= DM_PAPERSIZE;
    SetFormNameFromPaperSize(xdm);
    return;
  }
  // One element more than dmFormName, so that a full field still ends. Without DM_FORMNAME it
  // stays empty, which makes the lookup below go by id.
  TCHAR formName[CCHFORMNAME + 1] = {};
  if (source->dmFields & DM_FORMNAME) std::memcpy(formName, source->dmFormName, sizeof source->dmFormName);
  // A custom paper's id is its position in the list, which shifts when
  // another paper is added or removed; its name stays. With a name, the
  // paper of that name is the one meant.
  const PaperForm* paper = CustomPaperForms.FindByIdAndName(id, formName);
  if (paper) {
    // The id comes from the list and not from the source: when the name matched, the paper may
    // have another position by now.
    out.dmPaperSize = static_cast<SHORT>(paper->id);
    // Micrometres to dots, with 25400 micrometres to the inch: a width of 210000 at 600 dpi gives
    // 4960.6, rounded to 4961.
    out.dmPaperWidth = static_cast<SHORT>(MulDiv(paper->width, resolution, 25400));
    out.dmPaperLength = static_cast<SHORT>(MulDiv(paper->height, resolution, 25400));
    CopyStringBounded(reinterpret_cast<LPTSTR>(out.dmFormName), CCHFORMNAME, paper->name);
    out.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
    return;
  }
  // A paper the list does not know can be taken only with both of its dimensions; with one
  // missing, the XDM keeps its paper. The dimensions are then copied unscaled, since the source
  // gives them in its own terms.
  if ((source->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != (DM_PAPERLENGTH | DM_PAPERWIDTH)) return;
  out.dmPaperSize = id;
  out.dmFields |= DM_PAPERSIZE;
  out.dmPaperWidth = source->dmPaperWidth;
  out.dmPaperLength = source->dmPaperLength;
  out.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  if (source->dmFields & DM_FORMNAME) {
    CopyStringBounded(reinterpret_cast<LPTSTR>(out.dmFormName), CCHFORMNAME, formName);
    out.dmFields |= DM_FORMNAME;
  }
}

}  // namespace

void MergePublicDevMode(const DEVMODE* source, XDM& xdm, int resolution) {
  const DWORD fields = source->dmFields;
  DEVMODE& out = xdm.dm;
  // An id of 0 names no paper and is passed over even when its bit is set.
  if ((fields & DM_PAPERSIZE) && source->dmPaperSize != 0) ResolvePaper(source, xdm, resolution);
  // Any other orientation value is ignored, and the XDM keeps its own.
  if ((fields & DM_ORIENTATION) &&
      (source->dmOrientation == DMORIENT_PORTRAIT || source->dmOrientation == DMORIENT_LANDSCAPE)) {
    out.dmOrientation = source->dmOrientation;
    out.dmFields |= DM_ORIENTATION;
  }
  TakeField<SHORT>(fields, DM_DEFAULTSOURCE, source->dmDefaultSource, out.dmDefaultSource, out.dmFields);
  TakeField<SHORT>(fields, DM_PRINTQUALITY, source->dmPrintQuality, out.dmPrintQuality, out.dmFields);
  TakeField<SHORT>(fields, DM_YRESOLUTION, source->dmYResolution, out.dmYResolution, out.dmFields);
  TakeField<SHORT>(fields, DM_COPIES, source->dmCopies, out.dmCopies, out.dmFields);
  TakeField<SHORT>(fields, DM_COLOR, source->dmColor, out.dmColor, out.dmFields);
  TakeField<DWORD>(fields, DM_BITSPERPEL, source->dmBitsPerPel, out.dmBitsPerPel, out.dmFields);
  if (fields & DM_SCALE) out.dmScale = source->dmScale;
}

void MergePrivateV0(const XdmPrivateV0& source, XDM& xdm) { MergeCommon(source, xdm, false); }
void MergePrivateV0(const XdmPrivateV0W& source, XDM& xdm) { MergeCommon(source, xdm, false); }
void MergePrivateV1(const XdmPrivateV1& source, XDM& xdm) { MergeLayout1(source, xdm); }
void MergePrivateV1(const XdmPrivateV1W& source, XDM& xdm) { MergeLayout1(source, xdm); }
void MergePrivateV2(const XdmPrivateV2& source, XDM& xdm) { MergeLayout2(source, xdm); }
void MergePrivateV2(const XdmPrivateV2W& source, XDM& xdm) { MergeLayout2(source, xdm); }
void MergePrivateV3(const XdmPrivateV3& source, XDM& xdm) { MergeLayout3(source, xdm); }
void MergePrivateV3Wide(const XdmPrivateV3W& source, XDM& xdm) { MergeLayout3(source, xdm); }

void MergePrivateV5(const XdmPrivate& source, XDM& xdm) {
  // Version 5 has the same record type as xdm.priv. The fields it shares with version 3 are merged
  // first, then those that only this version brings.
  MergeLayout3(source, xdm);
  XdmPrivate& priv = xdm.priv;
  const DWORD mask = source.XdmPrivateMask;
  TakeField<WORD>(mask, XDMF_JPEGQUALITY, source.JpegQuality, priv.JpegQuality, priv.XdmPrivateMask);
  // As with ShowDlg, a 0 taken from the source is replaced, here by 75.
  if ((mask & XDMF_JPEGQUALITY) && priv.JpegQuality == 0) priv.JpegQuality = kDefaultJpegQuality;
  TakeField<WORD>(mask, XDMF_PDFACTION, source.PdfAction, priv.PdfAction, priv.XdmPrivateMask);
  // Unlike DefaultFont, this is taken even when empty, so a source can clear the text in the XDM.
  if (mask & XDMF_EXEC) {
    CopyText(source.Exec, priv.Exec);
    priv.XdmPrivateMask |= XDMF_EXEC;
  }
}

namespace {

// The private merge of a recognised layout.
void MergePrivate(const BYTE* bytes, int privateSize, int version, XDM& xdm) {
  // The version alone does not tell the width of the strings; the size is needed as well. The
  // record type must match the width, since strings stand before the mask and a wrong type would
  // shift every field behind them.
  const bool wide = PrivateLayoutHasWideStrings(privateSize, version);
  switch (version) {
    case 0:
      if (wide)
        MergeBytes<XdmPrivateV0W>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV0(l, x); });
      else
        MergeBytes<XdmPrivateV0>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV0(l, x); });
      break;
    case 1:
      if (wide)
        MergeBytes<XdmPrivateV1W>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV1(l, x); });
      else
        MergeBytes<XdmPrivateV1>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV1(l, x); });
      break;
    case 2:
      if (wide)
        MergeBytes<XdmPrivateV2W>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV2(l, x); });
      else
        MergeBytes<XdmPrivateV2>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV2(l, x); });
      break;
    // Versions 3 and 4 share one record type for each string width.
    case 3:
    case 4:
      if (wide)
        MergeBytes<XdmPrivateV3W>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV3Wide(l, x); });
      else
        MergeBytes<XdmPrivateV3>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV3(l, x); });
      break;
    // Version 5 has a single record type here, so wide plays no part.
    case 5:
      MergeBytes<XdmPrivate>(bytes, xdm, [](const auto& l, XDM& x) { MergePrivateV5(l, x); });
      break;
    default:
      break;
  }
}

// The mask and resolution of a recognised private part; every layout keeps
// them at the same place relative to its mask.
bool ReadPrivateResolution(const BYTE* bytes, int privateSize, int version, WORD* resolution) {
  // The version 1 offset also serves the 8-bit versions 2 to 4, and that of XdmPrivateV1W the wide
  // versions above 0. A new layout that begins differently needs its own branch here.
  size_t maskOffset = offsetof(XdmPrivateV1, XdmPrivateMask);
  if (version == 0) {
    maskOffset = PrivateLayoutHasWideStrings(privateSize, version) ? offsetof(XdmPrivateV0W, XdmPrivateMask)
                                                                   : offsetof(XdmPrivateV0, XdmPrivateMask);
  } else if (PrivateLayoutHasWideStrings(privateSize, version)) {
    maskOffset = offsetof(XdmPrivateV1W, XdmPrivateMask);
  } else if (version == 5) {
    maskOffset = offsetof(XdmPrivate, XdmPrivateMask);
  }
  DWORD mask = 0;
  std::memcpy(&mask, bytes + maskOffset, sizeof mask);
  if (!(mask & XDMF_RESOLUTION)) return false;
  std::memcpy(resolution, bytes + maskOffset + sizeof mask, sizeof *resolution);
  return true;
}

}  // namespace

void MergeDevMode(const DEVMODE* source, XDM& xdm) {
  int privateSize = 0, version = -1;
  // A source whose layout is not recognised leaves the XDM unchanged. With a version below 0 only
  // the public part is merged, and custom papers are scaled by the resolution the XDM already has.
  if (!GetPrivateDevModeLayout(source, &privateSize, &version)) return;
  // The private bytes are looked for behind this build's DEVMODE, so the source's public part must
  // be in this build's form.
  const BYTE* bytes = reinterpret_cast<const BYTE*>(source) + sizeof(DEVMODE);
  WORD resolution = 0;
  if (version >= 0 && ReadPrivateResolution(bytes, privateSize, version, &resolution)) {
    // Must come before MergePublicDevMode, which converts custom papers to dots at this
    // resolution. Taken later, the size would belong to the old one: 210000 micrometres are 4961
    // dots at 600 dpi but 2480 at 300.
    xdm.priv.Resolution = resolution;
    xdm.priv.XdmPrivateMask |= XDMF_RESOLUTION;
  }
  MergePublicDevMode(source, xdm, xdm.priv.Resolution);
  if (version >= 0) MergePrivate(bytes, privateSize, version, xdm);
}
