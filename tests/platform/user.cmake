# Dialog templates for the dialog tests.
add_library(vqxtest_dialogs MODULE)
set_target_properties(vqxtest_dialogs PROPERTIES PREFIX "")
vqx_add_resources(vqxtest_dialogs user/test_dialogs.txt)

vqx_add_test(test_platform_user SOURCES
  user/controls/combo_test.cpp
  user/controls/controls_test.cpp
  user/dialogs/file_dialogs_test.cpp
  user/dialogs/dialogs_test.cpp
  user/system/help_and_shell_test.cpp
  user/windows/menus_test.cpp
  user/dialogs/messagebox_test.cpp
  user/messages/messages_test.cpp
  user/system/shutdown_test.cpp
  user/controls/text_drawing_test.cpp
  user/window_fixture.cpp
  user/windows/windows_test.cpp
)
add_dependencies(test_platform_user vqxtest_dialogs)
