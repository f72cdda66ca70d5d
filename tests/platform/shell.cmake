vqx_add_test(test_platform_shell SOURCES
  shell/browse_folder_test.cpp
)
