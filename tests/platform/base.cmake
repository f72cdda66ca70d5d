vqx_add_test(test_platform_base SOURCES
  base/codepage_test.cpp
  base/collation_test.cpp
  base/error_test.cpp
  base/machine_test.cpp
  base/memory_hooks_test.cpp
  base/memory_test.cpp
  base/muldiv_test.cpp
)

vqx_add_dual_test(test_platform_base_generic SOURCES
  base/tstring_test.cpp
  LINK platform
)
