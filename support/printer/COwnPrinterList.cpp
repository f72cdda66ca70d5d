// COwnPrinterList: the product's own printers.
#include "support/printer/COwnPrinterList.h"

#include "support/ProductInfo.h"
#include "support/SystemInfo.h"

// Loads the printer list and selects in it by driver name, then driver file; a non-empty list
// returns early, selection untouched.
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
