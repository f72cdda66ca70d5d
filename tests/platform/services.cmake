vqx_add_test(test_platform_services SOURCES
  services/accounts_test.cpp
  services/data_protection_test.cpp
  services/security_descriptor_test.cpp
  services/security_test.cpp
  services/service_control_test.cpp
  services/terminal_services_test.cpp
  services/user_name_test.cpp
)
