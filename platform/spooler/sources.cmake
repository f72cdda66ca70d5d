# The print spooler stand-in: printers, drivers, forms and jobs kept in the
# registry, the printer API over them, and the port monitors it loads.
target_sources(platform PRIVATE
  spooler/document_properties.cpp
  spooler/drivers.cpp
  spooler/jobs.cpp
  spooler/ports.cpp
  spooler/printers.cpp
  spooler/internal/config_module.cpp
  spooler/internal/port_monitors.cpp
  spooler/internal/registry_key.cpp
  spooler/internal/spooler_forms.cpp
  spooler/internal/spooler_side.cpp
  spooler/spooler_model.cpp
  spooler/internal/spooler_store.cpp
)
