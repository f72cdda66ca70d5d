vqx_add_test(test_platform_gdi SOURCES
  gdi/canvas.cpp
  gdi/dc/dc_state_test.cpp
  gdi/drawing/drawing_test.cpp
  gdi/drawing/raster_ops_test.cpp
  gdi/bitmaps/blit_rows_test.cpp
  gdi/objects/region_test.cpp
  gdi/text/text_out_test.cpp
  gdi/text/glyph_outline_test.cpp
  gdi/text/charset_test.cpp
  gdi/text/font_choice_test.cpp
  gdi/text/font_test.cpp
  gdi/text/outline_metrics_test.cpp
  gdi/text/font_resources_test.cpp
  gdi/text/text_metrics_test.cpp
)
# The font tests build synthetic fonts and ask FreeType as the oracle.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VQX_GDI_TEST_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_sources(test_platform_gdi PRIVATE ${CMAKE_SOURCE_DIR}/tests/fixtures/TtfBuilder.cpp)
target_link_libraries(test_platform_gdi PRIVATE PkgConfig::VQX_GDI_TEST_FREETYPE)
# Tests write the pictures they draw here, for a person to look at.
target_compile_definitions(test_platform_gdi PRIVATE VQX_TEST_PICTURES="${CMAKE_BINARY_DIR}/test-pictures")

# Bitmaps and DIBs of every depth and layout, RLE, bad headers: the reader
# of packed DIBs, which come from spool files.
vqx_add_test(test_platform_gdi_dibs OUTSIDE_INPUT SOURCES
  gdi/canvas.cpp
  gdi/bitmaps/bitmap_test.cpp
)
target_compile_definitions(test_platform_gdi_dibs PRIVATE VQX_TEST_PICTURES="${CMAKE_BINARY_DIR}/test-pictures")
