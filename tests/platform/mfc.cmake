vqx_add_dual_test(test_platform_mfc SOURCES
  mfc/carchive_test.cpp
  mfc/cstring_test.cpp
  mfc/cstringarray_test.cpp
)
