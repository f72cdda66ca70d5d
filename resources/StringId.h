// The id of a string of the product's resource library.
//
// Code names a string by the constant that the resource compiler writes from
// the resource source ("resources/vqxr132_ids.h", e.g. kStrFileReadFailed),
// never by its number: an id the library does not have has no constant and
// does not compile, and a bare number is not taken where a StringId is
// asked. The explicit constructor is for the tests of the functions that
// load strings, which bring resource modules of their own.
#pragma once

#include "platform/base/types.h"

class StringId {
 public:
  explicit constexpr StringId(UINT id) : id_(id) {}

  // The number LoadString takes.
  constexpr UINT Value() const { return id_; }

  friend constexpr bool operator==(StringId, StringId) = default;

 private:
  UINT id_;
};
