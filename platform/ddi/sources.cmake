# The graphics engine for printer drivers: the engine objects and services
# a driver calls, and the printer DC's device that drives the driver.
target_sources(platform PRIVATE
  ddi/driver_module.cpp
  ddi/eng_drawing.cpp
  ddi/eng_services.cpp
  ddi/engine_brush.cpp
  ddi/engine_clip.cpp
  ddi/engine_font.cpp
  ddi/engine_path.cpp
  ddi/engine_string.cpp
  ddi/engine_surface.cpp
  ddi/engine_xform.cpp
  ddi/engine_xlate.cpp
  ddi/printer_dc.cpp
  ddi/printer_device.cpp
  ddi/printer_device_drawing.cpp
)
