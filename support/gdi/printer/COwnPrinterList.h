// COwnPrinterList: the product's own printers among the installed ones.
#pragma once

#include "support/gdi/printer/CPrinterList.h"

// Selects the printers of the product's driver name (ProductInfo.DriverName)
// and those whose driver file is the product's: "vqxdr1" on Windows 9x,
// "vqxgraf1" on NT (the NT builds of the driver are installed under the
// name without their "-NT"/"-2K" suffix).
class COwnPrinterList : public CPrinterList {
 public:
  int Fill() override;
  // Fill, then keeps selected only the network printers among them: those
  // whose name or port is a UNC path ("\\server\share"). A list that is
  // already filled is left as it is. 1 on success.
  int FillNetworkPrinters();
};
