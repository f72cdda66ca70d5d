// CPdfFile, the document outline: items added while pages are written and
// their objects at the finish.
#include <cmath>
#include <memory>
#include <new>

#include "pdf/writer/CPdfFile.h"
#include "platform/base/codepage.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/NumberText.h"

// Builds the document's outline as a tree kept in one array, where parent, neighbours and children
// are indexes into outlines_ and -1 means none. AddOutline links each new item in while pages are
// still being produced, and WriteOutlines turns the finished array into a root object, one object
// per item and one go-to action per item. An item's vertical target is scaled from the caller's
// height to the page box, so y 250 of 1000 on a 792 point page gives 594. An item may name a page
// that has not started yet; its target is then settled at writing time.
double CPdfFile::ComputeOutlineTop(int page, int y, int height) const {
  const double* box = GetPageBox(page);
  const double h = box ? std::fabs(box[1] - box[3]) : 0;
  // Above the page's top edge, so that the whole top of the page shows.
  if (y == 0 || height <= 0) return h + 8;
  return static_cast<double>(height - y) * h / height;
}

int CPdfFile::AddOutline(LPCSTR title, LPCWSTR titleW, int page, int parent, int y, int height) {
  const int index = static_cast<int>(outlines_.size());
  OutlineItem item;
  if (titleW && *titleW) {
    item.title = titleW;
  } else if (title && *title) {
    const int size = lstrlenA(title) + 1;
    std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[size]);
    if (wide) {
      ConvertAnsiToWide(wide.get(), size, title, CP_ACP);
      item.title = wide.get();
    }
  }
  const int started = static_cast<int>(pageBoxes_.size() / 4);
  if (page >= 0 && page < started) {
    item.page = page;
    item.top = ComputeOutlineTop(page, y, height);
  } else {
    // A page not yet started is stored negative, page 5 as -6, and WriteOutlineItem turns it back
    // and computes the top once the page's box is known.
    item.page = -(page + 1);
  }
  item.y = y;
  item.height = height;
  if (parent < 0 || parent >= index) parent = -1;
  item.parent = parent;
  // These refer to the parent's own fields, or to the root's, inside outlines_; the new item may
  // be appended only after their last use, since growing the array would leave them dangling.
  int& first = parent < 0 ? outlineFirst_ : outlines_[static_cast<size_t>(parent)].first;
  int& last = parent < 0 ? outlineLast_ : outlines_[static_cast<size_t>(parent)].last;
  if (first < 0) first = index;
  if (last >= 0) outlines_[static_cast<size_t>(last)].next = index;
  item.previous = last;
  last = index;
  // An open outline counts an item in every ancestor and in the root total, a closed one only in
  // its direct parent.
  if (outlinesOpen_) {
    for (int p = parent; p >= 0; p = outlines_[static_cast<size_t>(p)].parent)
      ++outlines_[static_cast<size_t>(p)].count;
    ++outlineVisible_;
  } else if (parent >= 0) {
    ++outlines_[static_cast<size_t>(parent)].count;
  }
  outlines_.push_back(std::move(item));
  return index;
}

int CPdfFile::WriteOutlineItem(int index, int root, int base, int actions) {
  OutlineItem& item = outlines_[static_cast<size_t>(index)];
  if (item.page < 0) {
    item.page = -item.page - 1;
    // An item for a page that never came points at the last page.
    if (item.page >= pageCount_) item.page = pageCount_ - 1;
    item.top = ComputeOutlineTop(item.page, item.y, item.height);
  } else if (item.page >= pageCount_) {
    item.page = pageCount_ - 1;
  }
  const int number = base + index;
  if (BeginObject(number) < 0 || !output_.WriteString("<<\n")) return 0;
  if (!item.title.empty() &&
      (!output_.WriteString("/Title ") || !ConvertTextToPdfW(item.title.c_str(), GetObjectKey(number)) ||
       !output_.WriteString("\n")))
    return 0;
  if (!output_.Printf("/Parent %d 0 R\n", item.parent < 0 ? root : base + item.parent)) return 0;
  const struct {
    int link;
    const char* format;
  } links[] = {{item.previous, "/Prev %d 0 R\n"},
               {item.next, "/Next %d 0 R\n"},
               {item.first, "/First %d 0 R\n"},
               {item.last, "/Last %d 0 R\n"}};
  for (const auto& link : links)
    if (link.link >= 0 && !output_.Printf(link.format, base + link.link)) return 0;
  // A negative count marks the item as closed, with its children hidden until the reader opens it.
  if (item.count > 0 && !output_.Printf("/Count %d\n", outlinesOpen_ ? item.count : -item.count)) return 0;
  if (!output_.Printf("/A %d 0 R\n>>\n", actions + index)) return 0;
  return EndObject();
}

int CPdfFile::WriteOutlines(int root) {
  const int count = static_cast<int>(outlines_.size());
  // Both number ranges are taken as blocks, so references are plain sums: with base 20 and three
  // items, the items are 20 to 22 and their actions 23 to 25.
  const int base = nextObject_;
  nextObject_ += count;
  const int actions = nextObject_;
  nextObject_ += count;
  if (BeginObject(root) < 0) return 0;
  if (!output_.Printf("<<\n/Type /Outlines\n/First %d 0 R\n/Last %d 0 R\n", base + outlineFirst_, base + outlineLast_))
    return 0;
  if (outlineVisible_ > 0 && !output_.Printf("/Count %d\n", outlineVisible_)) return 0;
  if (!output_.WriteString(">>\n") || !EndObject()) return 0;
  for (int n = 0; n < count; ++n)
    if (!WriteOutlineItem(n, root, base, actions)) return 0;
  // Runs after all items are written, because WriteOutlineItem is what settles each page and top
  // used here.
  for (int n = 0; n < count; ++n) {
    const OutlineItem& item = outlines_[static_cast<size_t>(n)];
    char top[kPdfNumberTextSize];
    FormatPdfNumber(item.top, top, kPdfNumberTextSize);
    if (BeginObject(actions + n) < 0 ||
        !output_.Printf("<<\n/S /GoTo\n/D [%u 0 R /FitH %s]\n>>\n", pageObjects_[static_cast<size_t>(item.page)],
                        top) ||
        !EndObject())
      return 0;
  }
  return 1;
}
