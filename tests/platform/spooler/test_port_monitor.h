// A port monitor for the spooler's tests (module "vqxtestmon", NT family
// only): one port, "TEST1:", that counts what it is given and fails as a
// test asks. The test reaches its control block through the exported
// function VqxTestMonitorControl.
#pragma once

#include "platform/base/types.h"

struct TestMonitorControl {
  // What the monitor does.
  bool failStartDoc = false;
  int failWriteAfter = -1;         // WritePort calls that succeed before one fails; -1: none fails
  DWORD writeLimit = 0;            // the most bytes one WritePort takes; 0: all
  bool takeNothing = false;        // WritePort succeeds and takes no byte
  bool portOutsideBuffer = false;  // EnumPorts points the port name past its buffer
  DWORD tableSize = 0;             // MONITOREX's size field; 0: the table's size
  // What it saw.
  DWORD bytes = 0;
  int opens = 0, closes = 0, writes = 0;
  DWORD lastJob = 0;
  char16_t lastPrinter[64] = {};
};

typedef TestMonitorControl* (*PFN_VqxTestMonitorControl)();
