// CTabChangeNotifier: how a page of the viewer tells the sheet that one of
// its settings changed: the conversion under way is cancelled, and a new
// one starts at once, after a delay (so that typing does not restart it
// with every key), or not at all.
//
// The delay runs as timer kTimer of the page's window; the page hands that
// timer to OnTimer. User-interface thread only.
#pragma once

#include "platform/base/types.h"

class CPdfPropSheet;

class CTabChangeNotifier {
 public:
  static constexpr UINT_PTR kTimer = 102;
  // NotifyChanged's delays: start at once, or do not start.
  static constexpr int kStartNow = 0;
  static constexpr int kNoStart = -1;

  void Init(CPdfPropSheet* sheet, HWND page);
  // Only for a viewer sheet whose window and page window exist: cancels
  // the conversion, then starts one after `delay` milliseconds (a delay
  // asked for earlier and not yet run is dropped).
  void NotifyChanged(int delay);
  // Timer kTimer of the page: the delayed start, when one is pending.
  void OnTimer();

 private:
  CPdfPropSheet* sheet_ = nullptr;
  HWND page_ = nullptr;
  bool pending_ = false;
};
