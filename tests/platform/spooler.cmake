# The spooler: printers, drivers, forms and jobs, and printer DCs. The
# spooler reads what it stored as outside input (driver descriptions, stored
# DEVMODEs, forms): these tests run with the parsers'.
vqx_add_test(test_platform_spooler OUTSIDE_INPUT SOURCES
  spooler/printer_dc_test.cpp
  spooler/spooler_test.cpp
  LINK spooler_setup
)
# The second process of the tests that share printers and jobs.
add_executable(spooler_helper spooler/spooler_helper.cpp)
target_link_libraries(spooler_helper PRIVATE platform)
add_dependencies(test_platform_spooler spooler_helper)
