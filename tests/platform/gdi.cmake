vqx_add_test(test_platform_gdi SOURCES
  gdi/charset_test.cpp
  gdi/font_choice_test.cpp
  gdi/font_test.cpp
  gdi/outline_metrics_test.cpp
  gdi/font_resources_test.cpp
  gdi/text_metrics_test.cpp
)
# The font tests build synthetic fonts and ask FreeType as the oracle.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VQX_GDI_TEST_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_sources(test_platform_gdi PRIVATE ${CMAKE_SOURCE_DIR}/tests/fixtures/TtfBuilder.cpp)
target_link_libraries(test_platform_gdi PRIVATE PkgConfig::VQX_GDI_TEST_FREETYPE)
