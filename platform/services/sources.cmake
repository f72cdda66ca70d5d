target_sources(platform PRIVATE
  services/accounts.cpp
  services/security.cpp
  services/user_name.cpp
)
