# The graphics engine for printer drivers: the engine objects and services
# a driver calls, and the printer DC's device that drives the driver.
target_sources(platform PRIVATE
  ddi/internal/driver_module.cpp
  ddi/internal/eng_drawing.cpp
  ddi/internal/eng_services.cpp
  ddi/internal/engine_brush.cpp
  ddi/internal/engine_clip.cpp
  ddi/internal/engine_font.cpp
  ddi/internal/engine_path.cpp
  ddi/internal/engine_string.cpp
  ddi/internal/engine_surface.cpp
  ddi/internal/engine_xform.cpp
  ddi/internal/engine_xlate.cpp
  ddi/printer_dc.cpp
  ddi/internal/printer_device.cpp
  ddi/internal/printer_device_drawing.cpp
)
