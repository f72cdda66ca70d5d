# The registry (one SQLite database per machine root) and the INI files.
pkg_check_modules(VQX_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(platform PRIVATE PkgConfig::VQX_SQLITE)
target_sources(platform PRIVATE
  registry/change_notifier.cpp
  registry/hive_file.cpp
  registry/key_table.cpp
  registry/registry_a.cpp
  registry/registry_core.cpp
  registry/registry_faults.cpp
  registry/registry_hives.cpp
  registry/registry_names.cpp
  registry/registry_store.cpp
  registry/registry_store_ops.cpp
  registry/registry_w.cpp
  registry/ini_file.cpp
  registry/profile.cpp
  registry/reboot.cpp
  registry/win_ini_mapping.cpp
)
