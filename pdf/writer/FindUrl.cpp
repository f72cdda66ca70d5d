// The link recogniser.
#include "pdf/writer/FindUrl.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/codepage.h"
#include "support/system/ErrorReporter.h"

namespace {

struct Pattern {
  const char* text;
  const char* prefix;
};

constexpr Pattern kPatterns[] = {
    {"file://", ""},  {"ftp://", ""},      {"ftp.", "ftp://"}, {"http://", ""},
    {"https://", ""}, {"www.", "http://"}, {"mailto:", ""},    {"@", "mailto:"},
};
constexpr char kMailto[] = "mailto:";
// Fewer tail characters than this make no link.
constexpr int kShortestTail = 5;
// The last label of a mail domain: this many letters at most are counted.
constexpr int kLongestCountedLabel = 5;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsLinkChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || (c != 0 && std::strchr("#&+,-./:@_~", c) != nullptr);
}

bool IsTrailingPunctuation(char c) { return c != 0 && std::strchr(",-.:?", c) != nullptr; }

// The end of the tail that starts at `start`: link characters, and %, = or ?
// where a link character follows.
int TailEnd(LPCSTR text, int start) {
  int end = start;
  for (;;) {
    const char c = text[end];
    if (IsLinkChar(c) || (c != 0 && std::strchr("%=?", c) != nullptr && IsLinkChar(text[end + 1]))) {
      ++end;
      continue;
    }
    return end;
  }
}

// A mail address ends in a label of two to four letters.
bool HasMailDomainEnding(const CStringA& address) {
  const int dot = address.ReverseFind('.');
  int letters = 0;
  for (int i = dot + 1; dot >= 0 && i < address.GetLength() && letters < kLongestCountedLabel; ++i) {
    if (!IsAsciiLetter(address[i])) break;
    ++letters;
  }
  return letters >= 2 && letters <= 4;
}

// The candidate at `found` for the pattern: true with its address, start
// and length when it is a link.
bool MakeCandidate(LPCSTR text, int found, const Pattern& pattern, CStringA* address, int* start, int* length) {
  *address = pattern.prefix;
  int head;
  if (std::strcmp(pattern.text, "@") == 0) {
    int first = found;
    while (first > 0 && IsLinkChar(text[first - 1])) --first;
    if (first == found) return false;
    *address += CStringA(text + first, found - first + 1);
    *start = first;
    head = found - first + 1;
  } else {
    *address += pattern.text;
    *start = found;
    head = static_cast<int>(std::strlen(pattern.text));
  }
  const int tailStart = *start + head;
  int tailEnd = TailEnd(text, tailStart);
  // Trailing punctuation goes, even back into the head.
  while (tailEnd > *start && IsTrailingPunctuation(text[tailEnd - 1])) --tailEnd;
  const int tail = tailEnd - tailStart;
  if (tail < kShortestTail) return false;
  const char* dot = std::strchr(text + tailStart, '.');
  if (dot == nullptr || dot - text >= tailEnd) return false;
  *address += CStringA(text + tailStart, tail);
  if (std::strncmp(address->GetString(), kMailto, sizeof kMailto - 1) == 0 && !HasMailDomainEnding(*address))
    return false;
  *length = head + tail;
  return true;
}

}  // namespace

CStringA FindUrl(LPCSTR text, int* position, int* length) {
  *position = -1;
  *length = 0;
  CStringA result;
  if (text == nullptr) return result;
  const size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> lower(new (std::nothrow) char[size]);
  if (!lower) {
    ShowInternalError("_tcsdup failed");
    return result;
  }
  std::memcpy(lower.get(), text, size);
  CharLowerA(lower.get());
  // A rejected candidate ("ftp.ab") must not hide a good one later in the
  // text: each pattern's occurrences are tried in turn until one makes a
  // link, and only a link found bounds where later patterns are looked for.
  int bound = static_cast<int>(size - 1);
  for (const Pattern& pattern : kPatterns) {
    for (const char* hit = std::strstr(lower.get(), pattern.text); hit != nullptr && hit - lower.get() <= bound;
         hit = std::strstr(hit + 1, pattern.text)) {
      const int at = static_cast<int>(hit - lower.get());
      CStringA address;
      int start = 0, covered = 0;
      if (!MakeCandidate(text, at, pattern, &address, &start, &covered)) continue;
      bound = at;
      result = address;
      *position = start;
      *length = covered;
      break;
    }
  }
  return result;
}
