# Dialog templates for the dialog tests.
add_library(vqxtest_dialogs MODULE)
set_target_properties(vqxtest_dialogs PROPERTIES PREFIX "")
vqx_add_resources(vqxtest_dialogs user/test_dialogs.txt)

vqx_add_test(test_platform_user SOURCES
  user/combo_test.cpp
  user/controls_test.cpp
  user/file_dialogs_test.cpp
  user/dialogs_test.cpp
  user/help_and_shell_test.cpp
  user/menus_test.cpp
  user/messagebox_test.cpp
  user/messages_test.cpp
  user/shutdown_test.cpp
  user/text_drawing_test.cpp
  user/window_fixture.cpp
  user/windows_test.cpp
)
add_dependencies(test_platform_user vqxtest_dialogs)
