// The clipboard: OpenClipboard, EmptyClipboard, SetClipboardData,
// GetClipboardData, IsClipboardFormatAvailable, CloseClipboard.
//
// One clipboard for the process (the machine has no other programs with
// windows to share it with). While windows are shown on a desktop, its text
// is exchanged with the desktop's clipboard: text another program copied
// there replaces what the clipboard holds when it is next opened (as
// CF_UNICODETEXT and CF_TEXT, lines ending in CR LF), and what this process
// leaves on it when it closes the clipboard goes there as text (its
// CF_UNICODETEXT, else its CF_TEXT; an empty text when it holds neither,
// since SDL 2 carries no other format, so bitmaps stay in the process). One thread at a time has it open: opening it
// while another thread has it fails with ERROR_ACCESS_DENIED. Data are
// global-memory blocks (GlobalAlloc): SetClipboardData takes the block
// over (the clipboard frees it when it is emptied or replaced);
// GetClipboardData lends it. Thread-safe.
#pragma once

#include "platform/base/types.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Needs the clipboard open; frees every block it holds.
BOOL EmptyClipboard();
// Needs the clipboard open (else null, ERROR_CLIPBOARD_NOT_OPEN); returns
// `data`, which the clipboard now owns.
HANDLE SetClipboardData(UINT format, HANDLE data);
// Needs the clipboard open; null when the format is not there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
