# The GDI stand-in: device contexts and their state, pixel surfaces, the
# raster-operation compositor, regions (pixman), coverage of paths and
# shapes (cairo), fonts (fontconfig, FreeType) and PNG pictures (libpng).
pkg_check_modules(VQX_GDI_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig cairo pixman-1 libpng)
target_link_libraries(platform PRIVATE PkgConfig::VQX_GDI_LIBS)
# The headers in the areas' sub-folders, which only the platform and its
# tests include, use pixman's region type: code that includes them links
# platform_internals; the headers of the areas' own folders need no pixman.
pkg_check_modules(VQX_GDI_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
add_library(platform_internals INTERFACE)
target_link_libraries(platform_internals INTERFACE platform PkgConfig::VQX_GDI_PIXMAN)
target_sources(platform PRIVATE
  gdi/bitmaps/bitmaps.cpp
  gdi/bitmaps/blit.cpp
  gdi/bitmaps/blit_engine.cpp
  gdi/text/charset.cpp
  gdi/dc/dc.cpp
  gdi/dc/dc_state.cpp
  gdi/text/font.cpp
  gdi/text/font_catalog.cpp
  gdi/text/font_enum.cpp
  gdi/text/font_face.cpp
  gdi/text/font_object.cpp
  gdi/text/font_resources.cpp
  gdi/text/glyph_outline.cpp
  gdi/objects/gdi_objects.cpp
  gdi/objects/objects.cpp
  gdi/text/outline_metrics.cpp
  gdi/drawing/paths.cpp
  gdi/bitmaps/png.cpp
  gdi/drawing/raster.cpp
  gdi/objects/regions.cpp
  gdi/drawing/shape_geometry.cpp
  gdi/drawing/shapes.cpp
  gdi/bitmaps/surface.cpp
  gdi/text/text_extent.cpp
  gdi/text/text_metrics.cpp
  gdi/text/text_out.cpp
  gdi/dc/transform.cpp
)

# Packed DIBs (headers, colour tables, bit fields, RLE) come from spool
# files and callers: their reader is a target of its own, kept -Wconversion
# clean, whose objects are part of the platform library.
add_library(platform_gdi_dibs OBJECT gdi/bitmaps/dib_codec.cpp)
vqx_headers(platform_gdi_dibs platform)
target_link_libraries(platform_gdi_dibs PRIVATE PkgConfig::VQX_GDI_PIXMAN)
vqx_outside_input(platform_gdi_dibs)
target_link_libraries(platform PRIVATE platform_gdi_dibs)
