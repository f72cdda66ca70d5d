# The spooler: printers, drivers, forms and jobs, and printer DCs.
vqx_add_test(test_platform_spooler SOURCES
  spooler/printer_dc_test.cpp
  spooler/spooler_test.cpp
  LINK spooler_setup
)
