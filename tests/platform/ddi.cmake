# The graphics engine for printer drivers: a printer DC driving a test
# driver module loaded by name, and the engine objects on their own.
add_library(vqxtestdrv SHARED ddi/recording_driver.cpp)
set_target_properties(vqxtestdrv PROPERTIES PREFIX "")
target_link_libraries(vqxtestdrv PRIVATE platform)
vqx_add_test(test_platform_ddi SOURCES
  ddi/engine_objects_test.cpp
  ddi/printer_driver_test.cpp
  LINK spooler_setup
)
add_dependencies(test_platform_ddi vqxtestdrv)
target_compile_definitions(test_platform_ddi PRIVATE VQX_TEST_PICTURES="${CMAKE_BINARY_DIR}/test-pictures")
