target_sources(platform PRIVATE
  user/cursor.cpp
  user/message_queue.cpp
  user/messagebox.cpp
  user/messages.cpp
  user/metrics.cpp
  user/resources.cpp
  user/shutdown.cpp
  user/thread_queue.cpp
)
