// The jobs of a fuzz input as a spool file: the file itself, or the first
// members of a collection, each opened in turn in the same file object.
#pragma once

#include "reader/file/CCollectionFile.h"
#include "reader/file/CVqFile.h"

// Opens `path` in `file` (a CVqFile or a class made from it) and calls
// use(file) for the job, or for each of the first `maxMembers` members of
// a collection; the file is closed afterwards.
template <class File, class Use>
void UseEachJob(File& file, LPCSTR path, int readWrite, DWORD maxMembers, Use use) {
  DWORD members = 0;
  if (file.Open(path, readWrite, 0, &members)) {
    if (members == 0) {
      use(file);
    } else {
      CCollectionFile collection;
      const DWORD opened = collection.Attach(&file) ? members : 0;
      for (DWORD i = 0; i < opened && i < maxMembers; ++i) {
        if (collection.OpenEntry(i, readWrite, 1)) use(file);
        file.Close();
      }
    }
  }
  file.Close();
}
