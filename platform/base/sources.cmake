target_sources(platform PRIVATE
  base/clock.cpp
  base/codepage.cpp
  base/collation.cpp
  base/error.cpp
  base/locale.cpp
  base/machine.cpp
  base/memory.cpp
  base/muldiv.cpp
  base/tstring.cpp
  base/internal/unicode_data.cpp
)
