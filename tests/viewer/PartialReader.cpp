// A reader library that lacks most of the reader's functions: it opens any
// path as a job of two pages and offers nothing else but closing, so that
// the binding meets missing entries.
#include "reader/vqxdes1a/VqReader.h"

namespace {
int job;  // the one handle this library gives out
}

VQ_EXPORT HVQFILE WINAPI VqOpenFile(LPCSTR, int, int) { return reinterpret_cast<HVQFILE>(&job); }
VQ_EXPORT void WINAPI VqCloseFile(HVQFILE) {}
VQ_EXPORT int WINAPI VqGetNumPages(HVQFILE handle, int) { return handle ? 2 : 0; }
