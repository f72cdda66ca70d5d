target_sources(platform PRIVATE
  mfc/carchive.cpp
  mfc/cdc.cpp
  mfc/cobject.cpp
  mfc/cstring.cpp
  mfc/cstringarray.cpp
  mfc/cwinapp.cpp
  mfc/cwinthread.cpp
  mfc/module_state.cpp
  mfc/thread_state.cpp
  mfc/internal/usage_fault.cpp
)
