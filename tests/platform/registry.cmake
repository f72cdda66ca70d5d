# The registry; the tests that check the database after a killed writer
# open SQLite files themselves.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VQX_TEST_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
vqx_add_test(test_platform_registry SOURCES
  registry/reboot_test.cpp
  registry/registry_faults_test.cpp
  registry/registry_keys_test.cpp
  registry/registry_notify_test.cpp
  registry/registry_transactions_test.cpp
  registry/registry_process_test.cpp
  registry/registry_values_test.cpp
  LINK PkgConfig::VQX_TEST_SQLITE
)

# The readers of outside input, INI files and hive files; the tests that
# break hive files open them with SQLite.
vqx_add_test(test_platform_registry_files OUTSIDE_INPUT SOURCES
  registry/profile_test.cpp
  registry/registry_hive_test.cpp
  LINK PkgConfig::VQX_TEST_SQLITE
)

vqx_add_dual_test(test_platform_registry_generic SOURCES
  registry/registry_generic_test.cpp
  LINK platform
)
