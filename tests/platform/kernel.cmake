# A module for the LoadLibrary tests, beside the test program in bin/.
add_library(vqx_test_module MODULE kernel/test_module.cpp)
set_target_properties(vqx_test_module PROPERTIES PREFIX "")
target_link_libraries(vqx_test_module PRIVATE platform)

vqx_add_test(test_platform_kernel SOURCES
  kernel/system/computer_name_test.cpp
  kernel/system/environment_test.cpp
  kernel/files/faults_test.cpp
  kernel/files/file_operations_test.cpp
  kernel/files/files_test.cpp
  kernel/files/find_test.cpp
  kernel/objects/handles_test.cpp
  kernel/kernel_fixture.cpp
  kernel/files/mapping_test.cpp
  kernel/system/memory_probe_test.cpp
  kernel/system/module_test.cpp
  kernel/files/paths_test.cpp
  kernel/files/share_modes_test.cpp
  kernel/files/tempfile_test.cpp
  kernel/system/version_info_test.cpp
  kernel/system/version_test.cpp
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
  kernel/objects/named_objects_test.cpp
  kernel/pipes/pipes_test.cpp
  kernel/processes/processes_test.cpp
  kernel/remote_windows_test.cpp
  kernel/sync/sync_test.cpp
  kernel/processes/threads_test.cpp
)
add_dependencies(test_platform_threads kernel_helper)
