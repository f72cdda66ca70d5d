target_sources(platform PRIVATE
  shell/browse_folder.cpp
  shell/item_list.cpp
)
