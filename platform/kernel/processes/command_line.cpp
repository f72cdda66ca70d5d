// Taking a Windows command line apart.
#include "platform/kernel/processes/command_line.h"

namespace platform {
namespace {

// Splits a command line into the program and its arguments in one pass from left to right.
// SplitCommandLine skips blanks and hands the position to ReadProgram once, then to ReadArgument
// until the line ends; each returns the position after what it read.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The program: up to the next blank, or between double quotes.
size_t ReadProgram(std::u16string_view line, size_t at, std::u16string* argument) {
  // Backslashes have no special meaning here, so folder separators survive. Without a closing
  // quote the program runs to the end of the line.
  if (line[at] == u'"') {
    const size_t end = line.find(u'"', at + 1);
    const size_t stop = end == std::u16string_view::npos ? line.size() : end;
    argument->assign(line.substr(at + 1, stop - at - 1));
    return stop == line.size() ? stop : stop + 1;
  }
  size_t end = at;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  argument->assign(line.substr(at, end - at));
  return end;
}

size_t ReadArgument(std::u16string_view line, size_t at, std::u16string* argument) {
  bool quoted = false;
  while (at < line.size() && (quoted || !IsBlank(line[at]))) {
    const char16_t c = line[at];
    if (c == u'\\') {
      size_t slashes = 0;
      while (at < line.size() && line[at] == u'\\') ++slashes, ++at;
      if (at < line.size() && line[at] == u'"') {
        // Before a quote, each pair of backslashes gives one. An odd one left over makes the quote
        // literal: three and a quote give \" in the argument.
        argument->append(slashes / 2, u'\\');
        if (slashes % 2 == 1) {
          *argument += u'"';
          ++at;
        }
      } else {
        argument->append(slashes, u'\\');
      }
    } else if (c == u'"') {
      // Inside quotes a doubled quote is one literal quote and quoting goes on: "a""b" gives a"b.
      if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
        *argument += u'"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    } else {
      *argument += c;
      ++at;
    }
  }
  return at;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size()) return arguments;
  arguments.emplace_back();
  at = ReadProgram(line, at, &arguments.back());
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return arguments;
    // Added before reading, so "" yields an empty argument.
    arguments.emplace_back();
    at = ReadArgument(line, at, &arguments.back());
  }
}

}  // namespace platform
