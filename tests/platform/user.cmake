vqx_add_test(test_platform_user SOURCES
  user/messagebox_test.cpp
  user/messages_test.cpp
  user/shutdown_test.cpp
  user/window_fixture.cpp
  user/windows_test.cpp
)
