# Dialog templates for the dialog tests.
add_library(vqxtest_dialogs MODULE)
set_target_properties(vqxtest_dialogs PROPERTIES PREFIX "")
vqx_add_resources(vqxtest_dialogs user/test_dialogs.txt)

vqx_add_test(test_platform_user SOURCES
  user/controls/combo_test.cpp
  user/controls/controls_test.cpp
  user/controls/tab_control_test.cpp
  user/dialogs/file_dialogs_test.cpp
  user/dialogs/dialogs_test.cpp
  user/system/help_and_shell_test.cpp
  user/windows/menus_test.cpp
  user/windows/scroll_bars_test.cpp
  user/dialogs/messagebox_test.cpp
  user/messages/messages_test.cpp
  user/system/shutdown_test.cpp
  user/controls/text_drawing_test.cpp
  user/controls/tree_test.cpp
  user/window_fixture.cpp
  user/windows/windows_test.cpp
)
add_dependencies(test_platform_user vqxtest_dialogs)
target_compile_definitions(test_platform_user PRIVATE VQX_TEST_PICTURES="${CMAKE_BINARY_DIR}/test-pictures")

# Windows on a desktop: through SDL's offscreen driver, and on an X server
# of its own (Xvfb). A program of its own, since a process chooses its display
# once; its screenshot test skips where there is no X display.
pkg_check_modules(VQX_DISPLAY_TEST_PNG REQUIRED IMPORTED_TARGET libpng)
vqx_add_test(test_platform_display SOURCES
  user/display/sdl_display_test.cpp
  user/display/xvfb_screenshot_test.cpp
  user/window_fixture.cpp
  LINK PkgConfig::SDL2 PkgConfig::VQX_DISPLAY_TEST_PNG
)
target_compile_definitions(test_platform_display PRIVATE VQX_TEST_PICTURES="${CMAKE_BINARY_DIR}/test-pictures")
find_program(VQX_XVFB Xvfb)
if(VQX_XVFB)
  add_test(NAME XvfbDesktopTest.UnderXvfb
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/user/display/on-own-x-server 1024x768x24
                   $<TARGET_FILE:test_platform_display> --gtest_filter=XvfbDesktopTest.*)
  set_tests_properties(XvfbDesktopTest.UnderXvfb PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                                                        ENVIRONMENT VQX_UNDER_XVFB=1)
else()
  message(STATUS "Xvfb is not installed (Debian's xvfb): the desktop screenshot test will skip")
endif()
