// CPdfFile, links: the automatic-links switch with its style, and the link
// records of the page being written.
#include "pdf/CPdfFile.h"

namespace {

// Without a style of its own a link has a solid black border one point wide.
constexpr LinkStyle kDefaultLinkStyle = {2, 0, 0, 0, 0};

}  // namespace

void CPdfFile::SetAutoLinks(int on, const LinkStyle* style) {
  autoLinks_ = on;
  if (on) linkStyle_ = style ? *style : kDefaultLinkStyle;
}

int CPdfFile::AddLink(const double box[4], LPCSTR address, int) {
  PdfLink link{{box[0], box[1], box[2], box[3]}, linkStyle_, 0, CStringA(address), -1, -1};
  pageLinks_.push_back(link);
  return 1;
}
