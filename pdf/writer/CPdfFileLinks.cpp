// CPdfFile, links: the automatic-links switch with its style, the link
// records of the page being written and their annotations at the page end.
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/PdfColor.h"
#include "pdf/writer/PdfStrings.h"
#include "support/base/text/NumberText.h"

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

// The array and, for each link, its annotation followed by its action, all
// after the page object: every link takes its two numbers first, so that
// the array can list them.
int CPdfFile::WritePageLinks(int arrayObject) {
  if (pageLinks_.empty()) return 1;
  for (PdfLink& link : pageLinks_) {
    link.AnnotationObject = ReserveObject();
    link.ActionObject = ReserveObject();
  }
  if (BeginObject(arrayObject) < 0 || !output_.WriteString("[")) return 0;
  for (size_t n = 0; n < pageLinks_.size(); ++n)
    if (!output_.Printf(n ? " %d 0 R" : "%d 0 R", pageLinks_[n].AnnotationObject)) return 0;
  if (!output_.WriteString("]\n") || !EndObject()) return 0;
  for (const PdfLink& link : pageLinks_)
    if (!WriteLinkAnnotation(link) || !WriteLinkAction(link)) return 0;
  return 1;
}

int CPdfFile::WriteLinkAnnotation(const PdfLink& link) {
  char box[4][kPdfNumberTextSize];
  for (int n = 0; n < 4; ++n) FormatPdfNumber(link.Box[n], box[n], kPdfNumberTextSize);
  if (BeginObject(link.AnnotationObject) < 0 ||
      !output_.Printf("<<\n/Type /Annot\n/Subtype /Link\n/Rect [%s %s %s %s]\n/A %d 0 R\n", box[0], box[1], box[2],
                      box[3], link.ActionObject))
    return 0;
  const LinkStyle& style = link.Style;
  if (style.LinkBorder == 2) {
    if (!output_.Printf("/Border [0 0 %d%s]\n", style.LinkBorderSize + 1, style.LinkBorderStyle == 1 ? " [3]" : ""))
      return 0;
    if (style.LinkColor != 0) {
      char color[kPdfColorTextSize];
      if (!output_.Printf("/C [%s]\n", FormatPdfColor(style.LinkColor, color))) return 0;
      ClassifyColor(style.LinkColor);
    }
  } else if (!output_.WriteString("/Border [0 0 0]\n")) {
    return 0;
  }
  return output_.WriteString("/H /I\n>>\n") && EndObject() ? 1 : 0;
}

// The address as an ASCII URI (see MakeUriBytes), written as a string of
// the action object: escaped and, in an encrypted document, encrypted.
int CPdfFile::WriteLinkAction(const PdfLink& link) {
  const CStringA uri = MakeUriBytes(link.Address);
  return BeginObject(link.ActionObject) >= 0 && output_.WriteString("<<\n/S /URI\n/URI ") &&
                 ConvertTextToPdf(uri, GetObjectKey(link.ActionObject)) && output_.WriteString("\n>>\n") && EndObject()
             ? 1
             : 0;
}
