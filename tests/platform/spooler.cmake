# The spooler: printers, drivers, forms and jobs, and printer DCs. The
# spooler reads what it stored as outside input (driver descriptions, stored
# DEVMODEs, forms): these tests run with the parsers'.
vqx_add_test(test_platform_spooler OUTSIDE_INPUT SOURCES
  spooler/port_monitor_test.cpp
  spooler/printer_dc_test.cpp
  spooler/spooler_test.cpp
  LINK spooler_setup
)
# The second process of the tests that share printers and jobs.
add_executable(spooler_helper spooler/spooler_helper.cpp)
target_link_libraries(spooler_helper PRIVATE platform)
add_dependencies(test_platform_spooler spooler_helper)
# The port monitor the spooler's tests install: a module beside the test
# program, loaded by its name as the spooler loads monitors.
add_library(vqxtestmon SHARED spooler/test_port_monitor.cpp)
set_target_properties(vqxtestmon PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
target_link_libraries(vqxtestmon PRIVATE platform)
add_dependencies(test_platform_spooler vqxtestmon)
