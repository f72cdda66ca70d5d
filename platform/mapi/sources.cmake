target_sources(platform PRIVATE
  mapi/simple_mapi.cpp
)
