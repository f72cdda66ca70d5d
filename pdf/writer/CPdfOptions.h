// CPdfOptions: the settings of one PDF document (information entries, PDF
// level, encryption and permissions, viewer settings).
//
// A plain record with a virtual destructor, so that the conversion options
// can derive from it; copying copies every field. The writer only reads it.
// Strings are 8-bit text in the ANSI code page.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CPdfOptions {
 public:
  CPdfOptions() = default;
  CPdfOptions(const CPdfOptions&) = default;
  CPdfOptions& operator=(const CPdfOptions&) = default;
  virtual ~CPdfOptions() = default;

  CStringA Title;
  CStringA Subject;
  CStringA Author;
  CStringA Keywords;
  // major << 8 | minor (0x0102 is 1.2); 0 = the lowest level the features need.
  WORD PdfLevel = 0;
  // Non-zero: encrypt with the standard security handler.
  DWORD Secure = 0;
  // 40 or 128 bits.
  WORD KeyLength = 128;
  // The P value before the revision-3 adjustment; -4 permits everything.
  DWORD Permissions = 0xFFFFFFFC;
  CStringA OwnerPassword;
  CStringA UserPassword;
  // 1 one page at a time, 2 two pages side by side.
  DWORD PageLayout = 1;
  // Non-zero: continuous pages (OneColumn, TwoColumn...) instead of single ones.
  DWORD Continuous = 0;
  // Two-page layouts: the first page on the left.
  DWORD FirstPageLeft = 1;
  // 0 none, 1 UseOutlines, 2 UseThumbs, 3 UseOC.
  DWORD PageMode = 0;
  DWORD FullScreen = 0;
  DWORD DisplayDocTitle = 0;
  DWORD HideMenubar = 0;
  DWORD HideToolbar = 0;
  DWORD HideWindowUI = 0;
  DWORD CenterWindow = 0;
  DWORD FitWindow = 0;
  // Page index shown at opening.
  DWORD OpenPage = 0;
  // 0 XYZ, 1 FitH, 2 FitV, 3 Fit, 4 XYZ with zoom.
  DWORD OpenActionKind = 0;
  // Kinds 1-3: non-zero selects the bounding-box variant; kind 4: zoom in percent.
  DWORD OpenActionValue = 0;
  // Non-zero: outline items are written open.
  DWORD OutlinesOpen = 0;
};
