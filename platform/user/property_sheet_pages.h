// Property sheet pages: the description of a page (PROPSHEETPAGE) that a
// program hands to a property sheet, in its 8-bit and UTF-16 forms.
//
// The platform has no property sheet window yet: programs keep and copy
// these descriptions, and lend them to one another, as programs lend pages
// to a printer's property sheets.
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
