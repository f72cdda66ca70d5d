target_sources(platform PRIVATE
  services/accounts.cpp
  services/security.cpp
  services/security_descriptor.cpp
  services/service_control.cpp
  services/terminal_services.cpp
  services/user_name.cpp
)
