target_sources(platform PRIVATE
  kernel/attributes.cpp
  kernel/environment.cpp
  kernel/faults.cpp
  kernel/file_object.cpp
  kernel/file_operations.cpp
  kernel/files.cpp
  kernel/find.cpp
  kernel/folders.cpp
  kernel/handles.cpp
  kernel/host_io.cpp
  kernel/mapping.cpp
  kernel/module.cpp
  kernel/paths.cpp
  kernel/tempfile.cpp
  kernel/version.cpp
  kernel/wildcard.cpp
)
