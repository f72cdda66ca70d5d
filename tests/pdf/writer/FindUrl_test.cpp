// The link recogniser: which address a text gives, where and how long.
#include "pdf/writer/FindUrl.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class FindUrlTest : public MachineTest {};

TEST_F(FindUrlTest, FindsTheFirstLinkOfAText) {
  const struct {
    const char* text;
    const char* address;  // "" for none
    int position;
    int length;
  } cases[] = {
      {"visit www.example.com today", "http://www.example.com", 6, 15},
      {"see www.ab later", "", -1, 0},
      {"a full stop: http://a.example.org.", "http://a.example.org", 13, 20},
      {"a comma: www.example.com, then", "http://www.example.com", 9, 15},
      {"HTTP://Example.COM/Path, next", "http://Example.COM/Path", 0, 23},
      {"https://secure.example.net/x", "https://secure.example.net/x", 0, 28},
      {"get ftp.example.org/pub", "ftp://ftp.example.org/pub", 4, 19},
      {"ftp://files.example.org", "ftp://files.example.org", 0, 23},
      {"file://server/share.txt", "file://server/share.txt", 0, 23},
      {"query http://x.example/a?b=c%20d end", "http://x.example/a?b=c%20d", 6, 26},
      {"asks http://example.com/?", "http://example.com/", 5, 19},
      {"a lone % stays out: http://example.com/100% off", "http://example.com/100", 20, 22},
      // Mail addresses, with and without the scheme.
      {"write to Joe.Doe@mail.example.de please", "mailto:Joe.Doe@mail.example.de", 9, 23},
      {"x@example.com", "mailto:x@example.com", 0, 13},
      {"@example.com", "", -1, 0},
      {"one letter x@example.c", "", -1, 0},
      {"five letters x@example.museum", "", -1, 0},
      {"mailto:someone@example.org", "mailto:someone@example.org", 0, 26},
      // The earliest examined candidate wins, whatever the pattern order.
      {"mail a@x.org or www.example.com", "mailto:a@x.org", 5, 7},
      // A rejected candidate hides nothing behind it, of its own pattern or
      // another.
      {"ftp.ab and www.example.com", "http://www.example.com", 11, 15},
      {"see www.a or www.example.com", "http://www.example.com", 13, 15},
      {"@ first, then x@example.com", "mailto:x@example.com", 14, 13},
      {"ftp.ab then ftp.ab", "", -1, 0},
      // Bytes from 0x80 up are no link characters.
      {"www.ex\xE4mple.com", "", -1, 0},
      {"nothing here", "", -1, 0},
      {"", "", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int position = 99, length = 99;
    const CStringA address = FindUrl(c.text, &position, &length);
    EXPECT_EQ(std::string(address), c.address);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(length, c.length);
  }
}

// The text output calls it again after each link, on the rest of the text.
TEST_F(FindUrlTest, SuccessiveCallsWalkThroughTheLinks) {
  std::string rest = "www.one.example, www.two.example and me@three.org.";
  std::string found;
  for (;;) {
    int position = 0, length = 0;
    const CStringA address = FindUrl(rest.c_str(), &position, &length);
    if (address.IsEmpty()) break;
    found += std::string(address) + "|";
    rest = rest.substr(static_cast<size_t>(position + length));
  }
  EXPECT_EQ(found, "http://www.one.example|http://www.two.example|mailto:me@three.org|");
  EXPECT_EQ(rest, ".");
}

}  // namespace
}  // namespace vqxtest
