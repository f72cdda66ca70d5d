// System metrics of the screen: the desktop's when windows are shown on
// one, else the machine profile's.
#pragma once

#include "platform/base/types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_DBCSENABLED 42
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_MIDEASTENABLED 74
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CMONITORS 80
#define SM_REMOTESESSION 0x1000

// 0 for an index it does not know, as Windows.
int GetSystemMetrics(int index);

// The most milliseconds between the clicks of a double click; their points
// differ by at most SM_CXDOUBLECLK by SM_CYDOUBLECLK.
UINT GetDoubleClickTime();
