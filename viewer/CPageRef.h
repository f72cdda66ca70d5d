// CPageRef: where a page of the job document lies: the spool file that
// holds it and its raw page number there.
#pragma once

class CSpoolFile;

struct CPageRef {
  CSpoolFile* file = nullptr;  // not owned; null: no page
  int page = -1;               // raw page number in `file`; -1: none
};
