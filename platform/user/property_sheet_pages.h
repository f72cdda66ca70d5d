// Property sheet pages: the description of a page (PROPSHEETPAGE) that a
// program hands to a property sheet, in its 8-bit and UTF-16 forms.
//
// Programs keep and copy these descriptions and lend them to one another,
// as programs lend pages to a printer's property sheets. A page made from
// a description is a child dialog of the sheet: WM_INITDIALOG's lParam is
// the address of the page's description, and the sheet talks to the page
// with the WM_NOTIFY codes below.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/user/dialog.h"

// dwFlags.
#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001  // pszTemplate is a DLGTEMPLATE in memory
#define PSP_USEHICON 0x00000002     // hIcon is an icon handle
#define PSP_USEICONID 0x00000004    // pszIcon names an icon resource
#define PSP_USETITLE 0x00000008     // pszTitle is the tab's text or a string id
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000

struct _PROPSHEETPAGEA;
struct _PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKA)(HWND hwnd, UINT message, struct _PROPSHEETPAGEA* page);
typedef UINT (*LPFNPSPCALLBACKW)(HWND hwnd, UINT message, struct _PROPSHEETPAGEW* page);

typedef struct _PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCSTR pszTemplate;  // a name, or a resource id (MAKEINTRESOURCE)
    const DLGTEMPLATE* pResource;
  };
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;
  UINT* pcRefParent;
  LPCSTR pszHeaderTitle;
  LPCSTR pszHeaderSubTitle;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;

typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    const DLGTEMPLATE* pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;

// The size of the first form, without the header texts.
#define PROPSHEETPAGEA_V1_SIZE offsetof(PROPSHEETPAGEA, pszHeaderTitle)
#define PROPSHEETPAGEW_V1_SIZE offsetof(PROPSHEETPAGEW, pszHeaderTitle)

static_assert(offsetof(PROPSHEETPAGEA, pszHeaderTitle) == offsetof(PROPSHEETPAGEW, pszHeaderTitle),
              "both forms lay their fields out alike");
static_assert(sizeof(PROPSHEETPAGEA) == sizeof(PROPSHEETPAGEW), "both forms are as large");

// Notifications from a property sheet to its pages (WM_NOTIFY, a
// PSHNOTIFY). A page answers through its DWLP_MSGRESULT: PSN_SETACTIVE 0
// (shown), PSN_KILLACTIVE FALSE (may be left) or TRUE (input invalid: the
// page stays), PSN_APPLY one of the PSNRET_ values.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

// From a page to its sheet (sent to the page's parent): the page's data
// changed since the last apply, or no longer does (wParam: the page).
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
