// The one funnel through which the TrueType code reports failures, so that
// one breakpoint catches them all. Texts name the class and the call.
#pragma once

// An internal failure (memory, a damaged font): the error reporter's
// internal-error box with `detail`.
void ReportTtfError(const char* detail);
// A failed system call: the reporter's box with the call's name and the
// text of the calling thread's last error.
void ReportTtfApiError(const char* callName);
