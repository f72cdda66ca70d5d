// XDM: the printer's full DEVMODE, the public DEVMODE of the build followed
// by the product's 620-byte private part, with its defaults and the upkeep
// of its paper fields.
//
// Layout. An XDM is stored in spool files and in the registry and crosses
// processes, and the 8-bit and UTF-16 builds read each other's, so its
// layout is exact: the public part is DEVMODEA (156 bytes, 8-bit build) or
// DEVMODEW (220 bytes, UTF-16 build), the private part is byte for byte the
// same in both builds, 776 or 840 bytes in all. Strings of the private part
// are 8-bit text in the machine's ANSI code page in both builds. Every size
// and offset is checked below; the fields are little-endian, as on the host
// (checked too), so the bytes of a record can be copied into an XDM as they
// stand once their sizes are checked (XdmLayouts.h reads records from
// outside input).
//
// Paper fields. dmPaperSize below 256 is a standard form (CStdPaperForms,
// ids 1 to 55); from 257 on a custom paper, whose size dmPaperWidth and
// dmPaperLength hold in dots at the private Resolution and whose name is in
// dmFormName.
//
// Nothing here reports to the user or fails; every function is re-entrant
// and works on the caller's records only.
#pragma once

#include <bit>
#include <cstddef>

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

// The private part's fixed values.
constexpr WORD kXdmSignature = 0x5156;
constexpr WORD kXdmLayoutVersion = 5;
constexpr int kXdmPrivateSize = 620;
// The public part of the build: 156 (8-bit) or 220 (UTF-16) bytes.
constexpr int kDevModePublicSize = static_cast<int>(sizeof(DEVMODE));
constexpr WORD kXdmDriverVersion = 0x0140;

// XdmPrivateMask: which private fields are set.
#define XDMF_RESOLUTION 0x0001
#define XDMF_MARGINLEFT 0x0002
#define XDMF_MARGINTOP 0x0004
#define XDMF_MARGINRIGHT 0x0008
#define XDMF_MARGINBOTTOM 0x0010
#define XDMF_SHOWDLG 0x0020
#define XDMF_UNITS 0x0040
#define XDMF_AUTOEM 0x0080
#define XDMF_COMPRESSION 0x0200
#define XDMF_RESDOWNSAMP 0x0400
#define XDMF_DEFAULTFONT 0x0800
#define XDMF_PATHESCAPES 0x1000
#define XDMF_JPEGQUALITY 0x2000
#define XDMF_PDFACTION 0x4000
#define XDMF_EXEC 0x8000
// Every bit but 0x0100 (unused) and XDMF_EXEC.
#define XDMF_DEFAULTS 0x7EFF

// Compression: how the graphics driver records images and records.
#define XDMC_JPEG 0x01           // true-colour and grey images as JPEG at JpegQuality
#define XDMC_RLE 0x08            // 4- and 8-bit images run-length encoded
#define XDMC_DEFLATE 0x10        // large records deflate-compressed
#define XDMC_REDUCEPALETTE 0x20  // images of at most 256 colours get the smallest palette
#define XDMC_DOWNSAMPLE 0x40     // images down-sampled to ResDownSamp
#define XDMC_DEFAULTS (XDMC_JPEG | XDMC_DEFLATE | XDMC_REDUCEPALETTE | XDMC_DOWNSAMPLE)

// The private part, layout version 5. Margins are thousandths of an inch,
// resolutions dots per inch.
struct XdmPrivate {
  WORD XdmSignature;      // kXdmSignature
  WORD XdmLayoutVersion;  // kXdmLayoutVersion
  CHAR XdmAppName[32];    // base name of the program that made the record; empty for client processes
  DWORD XdmPrivateMask;   // XDMF_*
  WORD Resolution;
  SHORT MarginLeft;
  SHORT MarginTop;
  SHORT MarginRight;
  SHORT MarginBottom;
  WORD ShowDlg;  // what the dispatcher does with a finished job
  WORD Reserved;
  WORD Compression;      // XDMC_*
  CHAR DefaultFont[32];  // face name of the device's default font
  WORD PathEscapes;      // non-zero: the graphics driver supports the path escapes
  WORD AutoEm;           // printer emulation switch
  WORD Units;            // shown to the user: 1 inches, 2 millimetres
  CHAR PrinterEm[260];   // emulated printer; has no mask bit
  WORD ResDownSamp;      // images are down-sampled to this resolution
  WORD JpegQuality;      // 0 stands for 75
  WORD PdfAction;
  CHAR Exec[260];
};

// The whole record. `dm` may be passed wherever a DEVMODE of the build is
// expected; its dmDriverExtra bytes are `priv`.
struct XDM {
  DEVMODE dm;
  XdmPrivate priv;
};

static_assert(std::endian::native == std::endian::little, "records are little-endian, as the host must be");
static_assert(sizeof(XdmPrivate) == kXdmPrivateSize, "XdmPrivate size");
static_assert(sizeof(XDM) == (sizeof(DEVMODE) == 156 ? 776 : 840), "XDM size");
static_assert(offsetof(XDM, priv) == sizeof(DEVMODE), "the private part follows the public part directly");
#define VQX_XDM_OFFSET(field, offset) \
  static_assert(offsetof(XdmPrivate, field) == (offset), "XdmPrivate layout: " #field)
VQX_XDM_OFFSET(XdmSignature, 0);
VQX_XDM_OFFSET(XdmLayoutVersion, 2);
VQX_XDM_OFFSET(XdmAppName, 4);
VQX_XDM_OFFSET(XdmPrivateMask, 36);
VQX_XDM_OFFSET(Resolution, 40);
VQX_XDM_OFFSET(MarginLeft, 42);
VQX_XDM_OFFSET(MarginTop, 44);
VQX_XDM_OFFSET(MarginRight, 46);
VQX_XDM_OFFSET(MarginBottom, 48);
VQX_XDM_OFFSET(ShowDlg, 50);
VQX_XDM_OFFSET(Reserved, 52);
VQX_XDM_OFFSET(Compression, 54);
VQX_XDM_OFFSET(DefaultFont, 56);
VQX_XDM_OFFSET(PathEscapes, 88);
VQX_XDM_OFFSET(AutoEm, 90);
VQX_XDM_OFFSET(Units, 92);
VQX_XDM_OFFSET(PrinterEm, 94);
VQX_XDM_OFFSET(ResDownSamp, 354);
VQX_XDM_OFFSET(JpegQuality, 356);
VQX_XDM_OFFSET(PdfAction, 358);
VQX_XDM_OFFSET(Exec, 360);
#undef VQX_XDM_OFFSET

// The product's default paper id (ProductInfo.DefaultPaperSize; 0, the
// value before start-up, stands for 1, Letter).
int GetDefaultPaperId();

// Fills the whole record with the defaults: dmDeviceName from the printer
// name (null or empty: empty; "\\server\printer": the printer part; cut to
// the field, never in half a double-byte character), dmSpecVersion 0x0401,
// dmDriverVersion 0x0140, dmFields 0x00066E03, portrait, the default paper
// with its form name (DM_FORMNAME stays clear), 300 dpi, colour, 24 bits
// per pixel; the private part of version 5 with mask XDMF_DEFAULTS, margins
// of a quarter inch, the running program's base name (SetXdmAppName) and
// ProductInfo's default font face. Everything else is 0.
void InitDefaultDevMode(LPCTSTR printerName, XDM& out);

// Whether the base name (without folder and extension) is that of a client
// process that prints on behalf of others: csrss, explorer, rundll32 or
// spoolss, compared without case.
[[nodiscard]] bool IsClientProcessName(LPCSTR baseName);
[[nodiscard]] bool IsClientProcessName(LPCWSTR baseName);

// Sets XdmAppName from a program's path: its file name without folder and
// extension, converted to the ANSI code page and cut to 31 bytes (never in
// half a double-byte character); empty for a client process (and for a
// null path). InitDefaultDevMode passes the running program's path.
void SetXdmAppName(XdmPrivate& priv, LPCTSTR programPath);

// With DM_PAPERSIZE set and dmPaperSize a standard form: dmFormName becomes
// the form's name (at most 31 characters) and DM_FORMNAME is set.
// Otherwise (custom ids included) dmFormName is emptied and DM_FORMNAME
// cleared.
void SetFormNameFromPaperSize(XDM& xdm);

// Drops a custom paper size: clears DM_PAPERLENGTH and DM_PAPERWIDTH and
// zeroes both fields; with DM_PAPERSIZE set, a paper id of 256 or more
// becomes the default paper id. Then SetFormNameFromPaperSize.
void ResetCustomPaper(XDM& xdm);

// Copies the record into `out` (of `outSize` bytes) in the form a caller
// whose own DEVMODE is `callerDevMode` can hold: the whole record when the
// caller's DEVMODE is null or carries a private part of version 5, else the
// public part alone with dmDriverExtra 0 (also when the caller's DEVMODE is
// not valid). The caller's DEVMODE must be readable for its dmSize +
// dmDriverExtra bytes (IsValidDevMode). Returns the bytes written; 0, with
// nothing written, when they do not fit `outSize`.
[[nodiscard]] DWORD CopyDevModeToCaller(void* out, DWORD outSize, const XDM& xdm, const DEVMODE* callerDevMode);

// The copy step of CopyDevModeToCaller for a caller whose private layout is
// `privateSize` bytes of `version` (GetPrivateDevModeLayout).
[[nodiscard]] DWORD CopyDevModeForLayout(void* out, DWORD outSize, const XDM& xdm, int privateSize, int version);
