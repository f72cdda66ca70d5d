target_sources(platform PRIVATE
  shell/shell_execute.cpp
)
