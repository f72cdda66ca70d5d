// A Windows command line taken apart into arguments, by the rules of
// CommandLineToArgvW, which programs built with the C run-time library follow
// too:
//
// - Arguments are separated by spaces and tabs outside double quotes.
// - The first argument (the program) ends at the next space or tab, or, when
//   it starts with a double quote, at the next double quote; backslashes in
//   it are plain characters.
// - In the other arguments, a double quote starts or ends a quoted part and
//   is dropped; 2n backslashes followed by a double quote give n
//   backslashes, 2n+1 give n backslashes and a literal double quote;
//   backslashes not followed by a double quote are plain characters. Inside
//   a quoted part, two double quotes in a row give one literal double quote.
//
// An empty or blank command line gives no arguments. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

}  // namespace platform
