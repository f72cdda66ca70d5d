// The one exit for misuse of the MFC-shaped classes that MFC itself answers
// with an exception: an index or length outside what the object holds. It is
// a bug in the calling code, so it is reported and the process stops rather
// than carrying on with memory it does not own.
#pragma once

namespace platform {

// Writes "<call>: <what> <value> outside 0..<limit>" to standard error and
// aborts.
[[noreturn]] void MfcUsageFault(const char* call, const char* what, long long value, long long limit);

}  // namespace platform
