target_sources(platform PRIVATE
  user/controls/button_control.cpp
  user/system/clipboard.cpp
  user/dialogs/color_dialog.cpp
  user/controls/combo_control.cpp
  user/controls/control_drawing.cpp
  user/controls/controls.cpp
  user/system/cursor.cpp
  user/windows/default_procedure.cpp
  user/dialogs/dialog.cpp
  user/dialogs/dialog_items.cpp
  user/dialogs/dialog_message.cpp
  user/display/display.cpp
  user/controls/edit_control.cpp
  user/dialogs/file_dialogs.cpp
  user/controls/icons.cpp
  user/controls/list_control.cpp
  user/messages/input_state.cpp
  user/messages/message_filter.cpp
  user/messages/message_queue.cpp
  user/windows/menu.cpp
  user/system/help.cpp
  user/dialogs/messagebox.cpp
  user/messages/messages.cpp
  user/system/metrics.cpp
  user/windows/painting.cpp
  user/controls/progress_control.cpp
  user/windows/remote_windows.cpp
  user/system/resources.cpp
  user/windows/scroll_bars.cpp
  user/system/shutdown.cpp
  user/controls/static_control.cpp
  user/controls/status_control.cpp
  user/controls/tab_control.cpp
  user/controls/text_drawing.cpp
  user/system/system_parameters.cpp
  user/messages/thread_queue.cpp
  user/controls/tooltip_control.cpp
  user/controls/updown_control.cpp
  user/controls/tree_control.cpp
  user/windows/window_classes.cpp
  user/windows/window_create.cpp
  user/windows/window_data.cpp
  user/windows/window_place.cpp
  user/windows/window_send.cpp
)

# The desktop display (display/display.cpp) shows windows through SDL 2;
# its headers stay inside the platform.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
target_link_libraries(platform PRIVATE PkgConfig::SDL2)
