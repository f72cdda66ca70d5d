# The registry (one SQLite database per machine root) and the INI files.
pkg_check_modules(VQX_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(platform PRIVATE PkgConfig::VQX_SQLITE)
target_sources(platform PRIVATE
  registry/internal/change_notifier.cpp
  registry/internal/key_table.cpp
  registry/registry_a.cpp
  registry/internal/registry_core.cpp
  registry/internal/registry_faults.cpp
  registry/registry_hives.cpp
  registry/internal/registry_names.cpp
  registry/internal/registry_store.cpp
  registry/internal/registry_store_ops.cpp
  registry/registry_w.cpp
  registry/internal/reboot.cpp
  registry/transactions.cpp
  registry/internal/win_ini_mapping.cpp
)

# Hive files and INI files are outside input: their readers (and the profile
# functions that hand out what they read) are a target of their own, kept
# -Wconversion clean, whose objects are part of the platform library.
add_library(platform_registry_files OBJECT
  registry/internal/hive_file.cpp
  registry/internal/ini_file.cpp
  registry/profile.cpp
)
target_link_libraries(platform_registry_files PRIVATE PkgConfig::VQX_SQLITE)
vqx_headers(platform_registry_files platform)
vqx_outside_input(platform_registry_files)
target_link_libraries(platform PRIVATE platform_registry_files)
