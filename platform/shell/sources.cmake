target_sources(platform PRIVATE
  shell/browse_folder.cpp
  shell/com.cpp
  shell/item_list.cpp
  shell/shell_execute.cpp
  shell/shell_folders.cpp
  shell/shell_link.cpp
)
