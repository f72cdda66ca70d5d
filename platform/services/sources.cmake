target_sources(platform PRIVATE
  services/accounts.cpp
  services/data_protection.cpp
  services/security.cpp
  services/security_descriptor.cpp
  services/service_control.cpp
  services/terminal_services.cpp
  services/user_name.cpp
)
# The per-user data protection seals with OpenSSL's AES-GCM.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(platform PRIVATE OpenSSL::Crypto)
