# The GDI stand-in: device contexts and their state, pixel surfaces, the
# raster-operation compositor, regions (pixman), coverage of paths and
# shapes (cairo), fonts (fontconfig, FreeType) and PNG pictures (libpng).
pkg_check_modules(VQX_GDI_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig cairo pixman-1 libpng)
target_link_libraries(platform PRIVATE PkgConfig::VQX_GDI_LIBS)
# The internal headers use pixman's region type.
pkg_check_modules(VQX_GDI_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(platform PUBLIC PkgConfig::VQX_GDI_PIXMAN)
target_sources(platform PRIVATE
  gdi/bitmaps.cpp
  gdi/blit.cpp
  gdi/blit_engine.cpp
  gdi/charset.cpp
  gdi/dc.cpp
  gdi/dc_state.cpp
  gdi/font.cpp
  gdi/font_catalog.cpp
  gdi/font_enum.cpp
  gdi/font_face.cpp
  gdi/font_object.cpp
  gdi/font_resources.cpp
  gdi/glyph_outline.cpp
  gdi/gdi_objects.cpp
  gdi/objects.cpp
  gdi/outline_metrics.cpp
  gdi/paths.cpp
  gdi/png.cpp
  gdi/printer_dc.cpp
  gdi/raster.cpp
  gdi/regions.cpp
  gdi/shape_geometry.cpp
  gdi/shapes.cpp
  gdi/surface.cpp
  gdi/text_extent.cpp
  gdi/text_metrics.cpp
  gdi/text_out.cpp
  gdi/transform.cpp
)

# Packed DIBs (headers, colour tables, bit fields, RLE) come from spool
# files and callers: their reader is a target of its own, kept -Wconversion
# clean, whose objects are part of the platform library.
add_library(platform_gdi_dibs OBJECT gdi/dib_codec.cpp)
vqx_headers(platform_gdi_dibs platform)
target_link_libraries(platform_gdi_dibs PRIVATE PkgConfig::VQX_GDI_PIXMAN)
vqx_outside_input(platform_gdi_dibs)
target_link_libraries(platform PRIVATE platform_gdi_dibs)
