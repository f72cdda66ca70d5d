target_sources(platform PRIVATE base/format.cpp)
