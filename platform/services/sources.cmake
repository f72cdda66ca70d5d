target_sources(platform PRIVATE
  services/accounts.cpp
  services/security.cpp
  services/security_descriptor.cpp
  services/user_name.cpp
)
