# Helpers shared by every folder of the build.

# vqx_add_dual_library(<name> SOURCES ... [LINK ...])
#
# Builds the same sources twice: <name>_a with 8-bit TCHAR and <name>_w with
# TCHAR = WCHAR (UTF-16). LINK names other dual libraries by their base name
# (linked to the matching build) or plain targets (linked to both).
function(vqx_add_dual_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;DUAL_LINK" ${ARGN})
  foreach(flavour a w)
    set(target ${name}_${flavour})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
    foreach(dual ${ARG_DUAL_LINK})
      target_link_libraries(${target} PUBLIC ${dual}_${flavour})
    endforeach()
    if(flavour STREQUAL "w")
      target_compile_definitions(${target} PUBLIC UNICODE _UNICODE)
    endif()
  endforeach()
endfunction()

# Test sources are compiled without optimisation: the code under test is
# optimised in its own libraries, and the test files (GoogleTest's macros,
# tables of cases) take twice as long to compile at -O2 for nothing.
function(vqx_test_compile_options target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# vqx_add_dual_test(<name> SOURCES ... [LINK ...] [DUAL_LINK ...])
#
# One test program per character build, <name>_a and <name>_w, each
# registered with CTest test by test.
function(vqx_add_dual_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;DUAL_LINK" ${ARGN})
  foreach(flavour a w)
    set(target ${name}_${flavour})
    add_executable(${target} ${ARG_SOURCES})
    vqx_test_compile_options(${target})
    target_link_libraries(${target} PRIVATE vqx_test_main ${ARG_LINK})
    foreach(dual ${ARG_DUAL_LINK})
      target_link_libraries(${target} PRIVATE ${dual}_${flavour})
    endforeach()
    if(flavour STREQUAL "w")
      target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${flavour}.")
  endforeach()
endfunction()

# vqx_add_test(<name> SOURCES ... [LINK ...]): a test program built once.
function(vqx_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vqx_test_compile_options(${name})
  target_link_libraries(${name} PRIVATE vqx_test_main ${ARG_LINK})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
