target_sources(platform PRIVATE
  services/accounts.cpp
  services/security.cpp
)
