// The spooler's built-in paper forms.
#pragma once

#include "platform/base/types.h"

namespace platform::spooler {

struct BuiltInForm {
  SHORT id;  // the DMPAPER_ id
  const char16_t* name;
  LONG width, height;  // thousandths of a millimetre, portrait
};

// The built-in forms in id order, and their number.
const BuiltInForm* BuiltInForms(size_t* count);

}  // namespace platform::spooler
