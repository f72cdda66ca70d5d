// XDM: defaults, form names, custom-paper reset and copies for callers.
#include "support/system/paper/Xdm.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/files/UncNames.h"
#include "support/system/paper/CStdPaperForms.h"
#include "support/system/paper/Resolutions.h"
#include "support/system/paper/XdmLayouts.h"

namespace {

// Builds the default record and keeps its form name in step with its paper id, then hands records
// out in the size a caller can take. The defaults are laid over a zeroed record, public part
// first, because the form name is looked up from the paper id and the field bits set there. Copies
// for callers go out either whole or as the public part alone, depending on the caller's private
// layout. The functions change the record they are given and otherwise read product settings and
// the list of standard forms.
constexpr DWORD kDefaultFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                                 DM_YRESOLUTION | DM_TTOPTION | DM_LOGPIXELS | DM_BITSPERPEL;
static_assert(kDefaultFields == 0x00066E03, "the default dmFields are written into spool files");
constexpr SHORT kDefaultMargin = 250;  // a quarter inch

// The text fields of the public part are BYTE arrays in DEVMODEA; as TCHAR
// they take the build's string functions.
template <size_t N>
LPTSTR TextField(BYTE (&field)[N]) {
  return reinterpret_cast<LPTSTR>(field);
}
template <size_t N>
LPTSTR TextField(WCHAR (&field)[N]) {
  return field;
}

// Copies text of the build into an ANSI field of the private part.
void CopyToAnsiField(LPSTR field, int size, LPCTSTR text) {
#ifdef UNICODE
  ConvertWideToAnsi(field, size, text, CP_ACP);
#else
  CopyStringBounded(field, size, text);
#endif
}

// Expects a bare name: "explorer.exe" or a full path would not match, so callers strip folder and
// extension first.
bool IsClientProcessNameT(LPCTSTR baseName) {
  static const LPCTSTR kClients[] = {TEXT("csrss"), TEXT("explorer"), TEXT("rundll32"), TEXT("spoolss")};
  if (!baseName) return false;
  for (LPCTSTR client : kClients) {
    if (lstrcmpi(baseName, client) == 0) return true;
  }
  return false;
}

// Sets just the fields whose default is not 0 and relies on InitDefaultDevMode having zeroed the
// rest.
void InitPublicPart(LPCTSTR printerName, DEVMODE& dm) {
  const SHORT resolution = static_cast<SHORT>(GetDefaultResolution());
  LPCTSTR device = printerName ? printerName : TEXT("");
  if (IsUncPath(device)) device = SkipUncServer(device);
  CopyStringBounded(TextField(dm.dmDeviceName), CCHDEVICENAME, device);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = kXdmDriverVersion;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmDriverExtra = kXdmPrivateSize;
  dm.dmFields = kDefaultFields;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = static_cast<SHORT>(GetDefaultPaperId());
  // Scale and copies get usable values although kDefaultFields has no bit for either.
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = DMBIN_ONLYONE;
  dm.dmPrintQuality = resolution;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmYResolution = resolution;
  dm.dmTTOption = DMTT_SUBDEV;
  dm.dmLogPixels = static_cast<WORD>(resolution);
  dm.dmBitsPerPel = 24;
}

void InitPrivatePart(XdmPrivate& priv) {
  priv.XdmSignature = kXdmSignature;
  priv.XdmLayoutVersion = kXdmLayoutVersion;
  TCHAR program[MAX_PATH];
  // When the path cannot be had, the name stays empty from the zeroing in InitDefaultDevMode.
  if (GetModuleFilePath(nullptr, program, MAX_PATH) > 0) SetXdmAppName(priv, program);
  priv.XdmPrivateMask = XDMF_DEFAULTS;
  priv.Resolution = static_cast<WORD>(GetDefaultResolution());
  priv.MarginLeft = kDefaultMargin;
  priv.MarginTop = kDefaultMargin;
  priv.MarginRight = kDefaultMargin;
  priv.MarginBottom = kDefaultMargin;
  priv.ShowDlg = 1;
  priv.Compression = XDMC_DEFAULTS;
  CopyToAnsiField(priv.DefaultFont, sizeof priv.DefaultFont, ProductInfo.DefaultFontFace);
  priv.PathEscapes = 1;
  priv.AutoEm = 0;
  priv.Units = 1;
  priv.ResDownSamp = 96;
  priv.JpegQuality = 75;
  priv.PdfAction = 1;
}

}  // namespace

int GetDefaultPaperId() { return ProductInfo.DefaultPaperSize != 0 ? ProductInfo.DefaultPaperSize : DMPAPER_LETTER; }

void InitDefaultDevMode(LPCTSTR printerName, XDM& out) {
  std::memset(&out, 0, sizeof out);
  InitPublicPart(printerName, out.dm);
  // Needs the paper id and DM_PAPERSIZE from InitPublicPart. It sets DM_FORMNAME when it finds the
  // form, which is why dmFields is assigned again below.
  SetFormNameFromPaperSize(out);
  // The default record names its form but does not claim DM_FORMNAME: its
  // dmFields are the fixed 0x00066E03 that spool files and the stored
  // settings have always carried.
  out.dm.dmFields = kDefaultFields;
  InitPrivatePart(out.priv);
}

bool IsClientProcessName(LPCSTR baseName) {
#ifdef UNICODE
  if (!baseName) return false;
  WCHAR wide[MAX_PATH];
  // The list is compared in the build's own character type, so the name of the other type is
  // converted first.
  ConvertAnsiToWide(wide, MAX_PATH, baseName, CP_ACP);
  return IsClientProcessNameT(wide);
#else
  return IsClientProcessNameT(baseName);
#endif
}

bool IsClientProcessName(LPCWSTR baseName) {
#ifdef UNICODE
  return IsClientProcessNameT(baseName);
#else
  if (!baseName) return false;
  CHAR ansi[MAX_PATH];
  ConvertWideToAnsi(ansi, MAX_PATH, baseName, CP_ACP);
  return IsClientProcessNameT(ansi);
#endif
}

void SetXdmAppName(XdmPrivate& priv, LPCTSTR programPath) {
  // Clearing the whole field first removes the tail of a longer earlier name and leaves it empty
  // on both early returns.
  std::memset(priv.XdmAppName, 0, sizeof priv.XdmAppName);
  if (!programPath) return;
  TCHAR title[MAX_PATH];
  GetFileTitlePart(programPath, title);
  if (IsClientProcessName(title)) return;
  CopyToAnsiField(priv.XdmAppName, sizeof priv.XdmAppName, title);
}

void SetFormNameFromPaperSize(XDM& xdm) {
  DEVMODE& dm = xdm.dm;
  // Without DM_PAPERSIZE the id is not looked up, and the name is dropped as for an unknown id.
  const PaperForm* form = (dm.dmFields & DM_PAPERSIZE) ? StdPaperForms.FindById(dm.dmPaperSize) : nullptr;
  std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
  if (form) {
    CopyStringBounded(TextField(dm.dmFormName), CCHFORMNAME, form->name);
    dm.dmFields |= DM_FORMNAME;
  } else {
    dm.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
  }
}

void ResetCustomPaper(XDM& xdm) {
  DEVMODE& dm = xdm.dm;
  dm.dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
  dm.dmPaperLength = 0;
  dm.dmPaperWidth = 0;
  // An id whose bit is clear is left as it is. With the bit set, 257 becomes the default, which is
  // 1 when ProductInfo holds 0.
  if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize >= DMPAPER_USER) {
    dm.dmPaperSize = static_cast<SHORT>(GetDefaultPaperId());
  }
  // Comes last so that the name follows the replaced id; a custom form's name would otherwise
  // remain beside a standard paper.
  SetFormNameFromPaperSize(xdm);
}

DWORD CopyDevModeToCaller(void* out, DWORD outSize, const XDM& xdm, const DEVMODE* callerDevMode) {
  // These starting values describe the current layout, so a null caller record gets the whole XDM.
  int privateSize = kXdmPrivateSize;
  int version = kXdmLayoutVersion;
  // An invalid DEVMODE leaves 0 and -1: the caller gets the public part.
  if (callerDevMode) (void)GetPrivateDevModeLayout(callerDevMode, &privateSize, &version);
  return CopyDevModeForLayout(out, outSize, xdm, privateSize, version);
}

DWORD CopyDevModeForLayout(void* out, DWORD outSize, const XDM& xdm, int privateSize, int version) {
  // An XDM is always whole (dmSize + dmDriverExtra is sizeof(XDM)); only
  // the caller's layout decides how much of it goes out.
  const bool whole = version == kXdmLayoutVersion && privateSize == kXdmPrivateSize;
  const DWORD size = whole ? sizeof(XDM) : sizeof(DEVMODE);
  // Checked before the first write, so a buffer too small is left untouched. In the 8-bit build
  // the whole record needs 776 bytes, the public part 156.
  if (!out || size > outSize) return 0;
  std::memcpy(out, &xdm, size);
  if (!whole) {
    const WORD noExtra = 0;
    // The copied header still announces 620 private bytes that were not written, so the count is
    // zeroed in the copy, leaving xdm unchanged. The bytes are copied in because `out` has no
    // promised alignment.
    std::memcpy(static_cast<BYTE*>(out) + offsetof(DEVMODE, dmDriverExtra), &noExtra, sizeof noExtra);
  }
  return size;
}
