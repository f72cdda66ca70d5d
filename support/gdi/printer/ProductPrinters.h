// The product's printers: which printers are the product's, their names
// and number, the margins of a real printer measured into the settings of
// a product printer, and a user's paper size.
//
// Nothing is reported to the user. One thread at a time (the spooler and
// the registry are shared).
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

// Whether the printer's driver name equals ProductInfo.DriverName exactly
// (case-sensitive); false for a printer that cannot be opened.
[[nodiscard]] bool IsProductPrinter(LPCTSTR printer);

// The name of the index-th product printer (COwnPrinterList) into `out`
// (MAX_PATH characters); its length, 0 with `out` empty when there is none.
int GetProductPrinterName(int index, LPTSTR out);
// The number of product printers.
int CountProductPrinters();

// Measures the printer `measured` (opened with `devMode` when not null, on
// a DC of its own) and writes its resolution and unprintable margins
// (thousandths of an inch) into the current user's settings of the product
// printer `target`: the private Resolution (the vertical resolution) and
// the four margins, with only those five marked as set. Left and right
// margins are measured in horizontal pixels, top and bottom in vertical
// ones. 1 when the measured printer could be opened (the settings stay as
// they were when it reports no resolution), else 0.
int StorePrinterMargins(LPCTSTR target, LPCTSTR measured, const DEVMODE* devMode);

// Writes the paper id `paper` as the current user's only setting of the
// printer (the default record with DM_PAPERSIZE alone).
void SetUserPaperSize(LPCTSTR printer, int paper);
