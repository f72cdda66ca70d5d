// Where the viewer's PDF files go.
//
// Paths are 8-bit (ANSI code page) buffers of MAX_PATH characters. Any
// thread; folders are created on the way as the user-folder functions do.
#pragma once

#include "platform/base/types.h"

// The PDF file for a document without a chosen path: the document name
// made a file name (TitleToFileName; the default name when nothing usable
// is left) with ".pdf", in the user's auto-save folder or, without one, the
// system's temporary folder, numbered ("_1", "_2", ...) while a file of
// that name exists. FALSE with `out` empty when no such path fits.
BOOL GetDefaultPdfPath(LPCSTR docName, LPSTR out);

// `configured` when it is not empty and may be written (IsFileWritable),
// else GetDefaultPdfPath of the document name. FALSE with `out` empty when
// neither gives a path.
BOOL ResolveOutputFile(LPCSTR configured, LPCSTR docName, LPSTR out);
