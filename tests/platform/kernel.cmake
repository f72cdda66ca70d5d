# A module for the LoadLibrary tests, beside the test program in bin/.
add_library(vqx_test_module MODULE kernel/test_module.cpp)
set_target_properties(vqx_test_module PROPERTIES PREFIX "")
target_link_libraries(vqx_test_module PRIVATE platform)

vqx_add_test(test_platform_kernel SOURCES
  kernel/computer_name_test.cpp
  kernel/environment_test.cpp
  kernel/faults_test.cpp
  kernel/file_operations_test.cpp
  kernel/files_test.cpp
  kernel/find_test.cpp
  kernel/handles_test.cpp
  kernel/kernel_fixture.cpp
  kernel/mapping_test.cpp
  kernel/memory_probe_test.cpp
  kernel/module_test.cpp
  kernel/paths_test.cpp
  kernel/share_modes_test.cpp
  kernel/tempfile_test.cpp
  kernel/version_info_test.cpp
  kernel/version_test.cpp
)
# A module with a version resource of its own, for the version tests.
add_library(vqx_version_module MODULE kernel/test_module.cpp)
set_target_properties(vqx_version_module PROPERTIES PREFIX "")
target_link_libraries(vqx_version_module PRIVATE platform)
vqx_add_resources(vqx_version_module kernel/version_module.txt)
add_dependencies(test_platform_kernel vqx_test_module vqx_version_module vqxr132)

# The kernel objects, threads and processes: also run under ThreadSanitizer
# (make tsan).
add_executable(kernel_helper kernel/kernel_helper.cpp)
target_link_libraries(kernel_helper PRIVATE platform)
vqx_add_test(test_platform_threads SOURCES
  kernel/kernel_fixture.cpp
  kernel/named_objects_test.cpp
  kernel/pipes_test.cpp
  kernel/processes_test.cpp
  kernel/remote_windows_test.cpp
  kernel/sync_test.cpp
  kernel/threads_test.cpp
)
add_dependencies(test_platform_threads kernel_helper)
