// File-name wildcards, matched the way the Windows file system does after
// FindFirstFile has turned the DOS forms into its special tokens.
#include "platform/kernel/files/wildcard.h"

#include <vector>

#include "platform/base/codepage.h"

namespace platform {
namespace {

enum class Token : char16_t { Literal, Star, DosStar, DosQuestion, DosDot };

struct Item {
  Token token;
  char16_t c;  // the upper-case character of a literal
};

std::vector<Item> Compile(std::u16string_view pattern) {
  std::vector<Item> items;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'*') {
      items.push_back({next == u'.' ? Token::DosStar : Token::Star, 0});
    } else if (c == u'?') {
      items.push_back({Token::DosQuestion, 0});
    } else if (c == u'.' && (next == u'*' || next == u'?' || next == 0)) {
      items.push_back({Token::DosDot, 0});
    } else {
      items.push_back({Token::Literal, UpperCaseUnit(c)});
    }
  }
  return items;
}

// Backtracking over (pattern item, name position) with each pair decided
// once, so that the work stays within pattern length times name length.
class Matcher {
 public:
  Matcher(std::vector<Item> items, std::u16string_view name)
      : items_(std::move(items)),
        name_(name),
        lastDot_(name.rfind(u'.')),
        memo_((items_.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Match(size_t p, size_t n) {
    char& known = memo_[p * (name_.size() + 1) + n];
    if (known == kUnknown) known = Decide(p, n) ? kYes : kNo;
    return known == kYes;
  }

 private:
  static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

  bool Decide(size_t p, size_t n) {
    const size_t size = name_.size();
    if (p == items_.size()) return n == size;
    const bool atDot = n < size && name_[n] == u'.';
    switch (items_[p].token) {
      case Token::Star:
        return Match(p + 1, n) || (n < size && Match(p, n + 1));
      case Token::DosStar:
        return Match(p + 1, n) || (n < size && n != lastDot_ && Match(p, n + 1));
      case Token::DosQuestion:
        return (n == size || atDot) ? Match(p + 1, n) : Match(p + 1, n + 1);
      case Token::DosDot:
        if (atDot) return Match(p + 1, n + 1);
        return n == size && Match(p + 1, n);
      case Token::Literal:
        return n < size && UpperCaseUnit(name_[n]) == items_[p].c && Match(p + 1, n + 1);
    }
    return false;
  }

  std::vector<Item> items_;
  std::u16string_view name_;
  size_t lastDot_;
  std::vector<char> memo_;
};

}  // namespace

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  Matcher matcher(Compile(pattern), name);
  return matcher.Match(0, 0);
}

}  // namespace platform
