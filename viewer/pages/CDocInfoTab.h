// CDocInfoTab: the document information the PDF's information dictionary
// gets (title, subject, author, keywords), kept as defaults in the user's
// product key.
//
// This is the page's data and its settings; the page's window (its edits
// and change notifications) joins it when the sheet's pages are built.
//
// User-interface thread only.
#pragma once

#include "platform/mfc/cstring.h"

class CDocInfoTab {
 public:
  // Reads the four values; an absent one, or one of another type, is empty.
  void LoadSettings();
  // Writes the four values (Author, Keywords, Subject, Title) into the
  // user's product key, made when missing. In the print-job viewer
  // (`inViewer`: the sheet's window is open in mode 0) an edit applies only
  // to the PDF being made, and nothing is written unless `force` is set.
  // 1, or 0 when a write failed.
  [[nodiscard]] int SaveSettings(int force, bool inViewer);

  CStringA Title;
  CStringA Subject;
  CStringA Author;
  CStringA Keywords;
};
