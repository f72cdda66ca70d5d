// The funnel of the TrueType code's failure reports.
#include "formats/ttf/TtfErrors.h"

#include "support/system/ErrorReporter.h"

// The reader's classes are compiled into ANSI deliverables only, so the
// detail texts are 8-bit TCHAR text.
static_assert(sizeof(TCHAR) == 1, "the TrueType code is built with 8-bit TCHAR");

void ReportTtfError(const char* detail) { ShowInternalError(detail); }

void ReportTtfApiError(const char* callName) { ShowApiError(callName); }
