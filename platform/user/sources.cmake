target_sources(platform PRIVATE
  user/cursor.cpp
  user/messagebox.cpp
  user/messages.cpp
  user/metrics.cpp
  user/resources.cpp
  user/shutdown.cpp
)
