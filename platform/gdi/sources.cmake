# The GDI stand-in: device contexts, character sets and fonts; fonts are
# found with fontconfig and read with FreeType.
pkg_check_modules(VQX_GDI_FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
target_link_libraries(platform PRIVATE PkgConfig::VQX_GDI_FONTS)
target_sources(platform PRIVATE
  gdi/charset.cpp
  gdi/dc.cpp
  gdi/font.cpp
  gdi/font_catalog.cpp
  gdi/font_enum.cpp
  gdi/font_face.cpp
  gdi/font_object.cpp
  gdi/font_resources.cpp
  gdi/objects.cpp
  gdi/outline_metrics.cpp
  gdi/printer_dc.cpp
  gdi/text_metrics.cpp
)
