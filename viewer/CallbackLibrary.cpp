#include "viewer/CallbackLibrary.h"

CDll& CallbackLibrary() {
  // Made at its first use, whichever of the library's objects comes first.
  static CDll library;
  return library;
}
