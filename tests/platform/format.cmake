vqx_add_test(test_platform_format SOURCES
  base/format_test.cpp
)
