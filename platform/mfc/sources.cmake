target_sources(platform PRIVATE
  mfc/cdc.cpp
  mfc/cstring.cpp
  mfc/cstringarray.cpp
  mfc/cwinthread.cpp
  mfc/module_state.cpp
  mfc/usage_fault.cpp
)
