vqx_add_test(test_platform_gdi SOURCES
  gdi/charset_test.cpp
  gdi/font_resources_test.cpp
)
