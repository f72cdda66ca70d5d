// The user's folders of the product: the jobs folder, the auto-save folder
// and the data folder, with their defaults, and the user's folder below
// the product's application folder.
//
// Settings (product keys of HKEY_CURRENT_USER or a user's hive root, and of
// HKEY_LOCAL_MACHINE):
// - "JobsDir": the root's product key, else the machine's; default: the
//   root's "Personal" shell folder joined with ProductInfo.ProductFolder.
// - "AutoSaveDir": the root's product key, or a printer's per-printer key
//   under the root; default (only when there is no such value at all): the
//   jobs folder joined with string kStrAutoSaveFolderName. A value that is
//   present but empty keeps the folder empty (no auto-saving).
// - "DataDir": the root's product key; no default.
//
// The Get functions fill `out` (MAX_PATH characters) and return its length
// (0 with `out` empty when there is no folder). The jobs and auto-save
// folders are created on the way (every missing folder of the path);
// creation failures are reported by the folder functions, and the path is
// still returned. Registry values are outside input: a value of another
// type or too long for a path counts as unreadable. Any thread.
#pragma once

#include "platform/base/types.h"

int GetJobsDir(LPTSTR out);  // HKEY_CURRENT_USER
int GetJobsDirOf(HKEY root, LPTSTR out);
// A "JobsDir" of another type than a string (in the root's or the
// machine's key) means no jobs folder at all: 0, and the default is not
// taken.

int GetAutoSaveDir(LPTSTR out);  // HKEY_CURRENT_USER, no printer
// `printer` null: the root's product key; else that printer's per-printer
// key under the root (read only). Without the key, 0.
int GetAutoSaveDirOf(HKEY root, LPCTSTR printer, LPTSTR out);

// Create the folders of `path`, then write "JobsDir" or "AutoSaveDir" as a
// string into HKEY_CURRENT_USER's product key (created when missing); a
// null path deletes the value instead, so that the default applies. True
// when written (or deleted).
[[nodiscard]] bool SetJobsDir(LPCTSTR path);
[[nodiscard]] bool SetAutoSaveDir(LPCTSTR path);

int GetDataDir(LPTSTR out);  // HKEY_CURRENT_USER
int GetDataDirOf(HKEY root, LPTSTR out);
// The data folder of HKEY_CURRENT_USER joined with `subfolder`; 0 when
// there is no data folder or the path would not fit.
int GetDataDirWith(LPCTSTR subfolder, LPTSTR out);

// ProductInfo.AppDir, "users" and the user's name joined, then `subfolder`
// unless null; 0 when AppDir is empty, that user folder does not exist or
// the path would not fit.
int GetAppDirUserFolder(LPCTSTR subfolder, LPTSTR out);
