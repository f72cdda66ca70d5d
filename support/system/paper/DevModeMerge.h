// The merge of a DEVMODE of any accepted layout (XdmLayouts.h) into an XDM:
// only the fields the source says it carries arrive, each with its bit.
//
// Public fields: paper (a custom id is resolved against the custom paper
// list, CustomPaperForms, by its form name when the source has one, else by
// id, and converted to dots at the merged resolution), orientation (1 or 2
// only), default source, print quality, Y resolution, copies, colour, bits
// per pixel, and the scale without its bit.
// Private fields: per layout, as the layout has them; ShowDlg 0 becomes 1,
// JpegQuality 0 becomes 75, an empty DefaultFont is not taken, the
// application name of a client process is not taken, PrinterEm is taken
// whenever it is not empty. UTF-16 strings are converted to the ANSI code
// page, cut to their field (never in half a double-byte character).
//
// The source is read within its dmSize + dmDriverExtra bytes; one that is
// not valid (IsValidDevMode) merges nothing, and a private part of an
// unknown layout merges none of its fields. Re-entrant; reads
// CustomPaperForms, which the caller keeps loaded and unchanged meanwhile.
#pragma once

#include "platform/base/types.h"
#include "support/system/paper/Xdm.h"
#include "support/system/paper/XdmLayouts.h"

void MergeDevMode(const DEVMODE* source, XDM& xdm);
void MergePublicDevMode(const DEVMODE* source, XDM& xdm, int resolution);

// The private merges, one per layout; `source` is a copy of the private
// bytes (see XdmLayouts.h).
void MergePrivateV0(const XdmPrivateV0& source, XDM& xdm);
void MergePrivateV0(const XdmPrivateV0W& source, XDM& xdm);
void MergePrivateV1(const XdmPrivateV1& source, XDM& xdm);
void MergePrivateV1(const XdmPrivateV1W& source, XDM& xdm);
void MergePrivateV2(const XdmPrivateV2& source, XDM& xdm);
void MergePrivateV2(const XdmPrivateV2W& source, XDM& xdm);
void MergePrivateV3(const XdmPrivateV3& source, XDM& xdm);  // versions 3 (356 bytes) and 4
void MergePrivateV3Wide(const XdmPrivateV3W& source, XDM& xdm);
void MergePrivateV5(const XdmPrivate& source, XDM& xdm);
