// The start-up of every module: filling ProductInfo (see ProductInfo.h).
//
// InitProductInfo is the first call of a module (library attach or
// application initialisation), before any other part of the library, on
// the module's loading thread while no other thread of the module exists.
#pragma once

#include "platform/base/types.h"
#include "resources/StringId.h"

// The size of a product string (ProductInfo.AppTitle ...), terminator
// included; a longer value is cut.
constexpr int kProductStringSize = 128;

// Fills ProductInfo for the module `moduleInstance`: the Windows level, the
// dispatcher's object names, the product strings, the installed-file names,
// the DBCS and language facts, the pipe name, the resource library (see
// ResourceLibrary.h), the numbers and names of the resource strings, the
// compatibility settings, and the custom paper forms. Returns
// ProductInfo.ResourceInstance: the resource library, or the module itself
// when the library cannot be loaded but the module has string
// kStrGenericError of its own; null when it has neither, and the module
// must not start (nothing after the library is then filled).
HINSTANCE InitProductInfo(HINSTANCE moduleInstance);

// One product string into `dest` (kProductStringSize characters): the
// string value `valueName` of HKEY_LOCAL_MACHINE's product key when there
// is one; else string `resourceId` of ProductInfo.ResourceInstance when
// that is set and has it; else `defaultText` unless that is null or empty;
// else `dest` keeps what it holds.
void ReadProductString(LPTSTR dest, LPCTSTR defaultText, StringId resourceId, LPCTSTR valueName);

// Compatibility and Silent: the DWORD values of HKEY_LOCAL_MACHINE's
// product key ORed with those of HKEY_CURRENT_USER's (each 0 when absent);
// AppDir: the string value of HKEY_LOCAL_MACHINE's product key, empty when
// absent.
void ReadCompatibilitySettings();
