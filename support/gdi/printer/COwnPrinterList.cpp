// COwnPrinterList: the product's own printers.
#include "support/gdi/printer/COwnPrinterList.h"

#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/UncNames.h"

// Picks the product's own printers out of the installed ones by marking them as selected. Old
// marks are cleared before the selections by driver name and driver file, and a list that already
// has entries keeps its marks.
int COwnPrinterList::Fill() {
  if (GetCount() > 0) return 1;
  if (!CPrinterList::Fill()) return 0;
  SelectNone();
  SelectByDriver(ProductInfo.DriverName);
  int win9x = 0, nt = 0;
  GetOsVersion(&win9x, &nt, nullptr, nullptr);
  SelectByDriverFile(win9x != 0 ? TEXT("vqxdr1") : TEXT("vqxgraf1"));
  return 1;
}

int COwnPrinterList::FillNetworkPrinters() {
  // Tested here as well because Fill also returns 1 for a filled list, whose marks the loop would
  // then change.
  if (GetCount() > 0) return 1;
  if (!Fill()) return 0;
  for (int i = 0; i < GetCount(); ++i) {
    const PrinterListEntry* entry = GetAt(i);
    if (!IsUncPath(entry->name) && !IsUncPath(entry->port)) SetSelectedAt(i, false);
  }
  return 1;
}
