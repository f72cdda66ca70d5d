vqx_add_test(test_platform_shell OUTSIDE_INPUT SOURCES
  shell/browse_folder_test.cpp
  shell/shell_folders_test.cpp
  shell/shell_link_test.cpp
  LINK spooler_setup
)
