# Helpers shared by every folder of the build.

# Headers are included by their path from the top of the source tree
# ("support/base/ByteOrder.h"), but no target sees the whole tree: each
# folder's headers are reachable only through a root of their own, a folder
# of the build that holds nothing but a link to that source folder, and a
# target gets a root from the targets it links. Including a header of a
# folder that the target does not link then fails to compile.

# vqx_header_root(<folder> <variable>): the root of a source folder's
# headers ("support/base", "reader"), made on first use.
function(vqx_header_root folder variable)
  string(REPLACE "/" "_" name "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  if(NOT IS_SYMLINK ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

# vqx_headers(<target> <folder>...): the target and every target that links
# it include the headers of these source folders (its own, as a rule).
function(vqx_headers target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  foreach(folder ${ARGN})
    vqx_header_root(${folder} root)
    target_include_directories(${target} ${scope} ${root})
  endforeach()
endfunction()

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

# vqx_add_module(<name> SOURCE <file> ARCHIVE <static library> MAP <version script>)
#
# A module loaded by name (no "lib" prefix): its own source (the entry
# point) and the whole of a static library, exporting only what the version
# script names.
function(vqx_add_module name)
  cmake_parse_arguments(ARG "" "SOURCE;ARCHIVE;MAP" "" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCE})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ARG_MAP}
  )
  target_link_libraries(${name} PRIVATE ${ARG_ARCHIVE})
  target_link_options(${name} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${ARG_ARCHIVE}> -Wl,--no-whole-archive
                      -Wl,--version-script=${ARG_MAP})
endfunction()

# vqx_outside_input(<target>)
#
# A target that parses outside input (files, records, values that other
# processes or machines wrote) is kept -Wconversion clean as a whole, under
# GCC and under clang (whose -Wconversion also takes in sign changes).
function(vqx_outside_input target)
  target_compile_options(${target} PRIVATE -Wconversion)
endfunction()

# Test sources are compiled without optimisation: the code under test is
# optimised in its own libraries, and the test files (GoogleTest's macros,
# tables of cases) take twice as long to compile at -O2 for nothing.
# GoogleTest's header is precompiled once for every test program (the
# target vqx_test_pch), which halves the time of compiling a test file; a
# precompiled header per program would cost ~100 MB of disk each.
function(vqx_test_compile_options target)
  # SDL's flags define _REENTRANT (no effect with glibc); every test program
  # defines it, or GCC would refuse the shared header in those that link SDL.
  target_compile_options(${target} PRIVATE -O0)
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  if(NOT TARGET vqx_test_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/vqx_test_pch.cpp "")
    add_library(vqx_test_pch OBJECT ${CMAKE_BINARY_DIR}/vqx_test_pch.cpp)
    # Compiled as the test programs are (position-independent executables),
    # or GCC refuses to use the header in them.
    set_target_properties(vqx_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(vqx_test_pch PRIVATE -O0 -fPIE)
    target_compile_definitions(vqx_test_pch PRIVATE _REENTRANT)
    target_link_libraries(vqx_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(vqx_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM vqx_test_pch)
endfunction()

# Registers the tests of a test program with CTest, test by test. The tests
# of a parser of outside input (OUTSIDE_INPUT) carry the label "parsers" and
# their program is built by the target tests_parsers, so that a build can
# run them alone (CI's sanitizer build: make asan ASAN_TESTS=parsers).
function(vqx_register_tests target prefix outside_input)
  if(outside_input)
    if(NOT TARGET tests_parsers)
      add_custom_target(tests_parsers)
    endif()
    add_dependencies(tests_parsers ${target})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" PROPERTIES LABELS parsers)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}")
  endif()
endfunction()

# vqx_add_dual_test(<name> [OUTSIDE_INPUT] SOURCES ... [LINK ...] [DUAL_LINK ...])
#
# One test program per character build, <name>_a and <name>_w.
function(vqx_add_dual_test name)
  cmake_parse_arguments(ARG "OUTSIDE_INPUT" "" "SOURCES;LINK;DUAL_LINK" ${ARGN})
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
    vqx_register_tests(${target} "${flavour}." "${ARG_OUTSIDE_INPUT}")
  endforeach()
endfunction()

# vqx_add_test(<name> [OUTSIDE_INPUT] SOURCES ... [LINK ...]): a test
# program built once.
function(vqx_add_test name)
  cmake_parse_arguments(ARG "OUTSIDE_INPUT" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vqx_test_compile_options(${name})
  target_link_libraries(${name} PRIVATE vqx_test_main ${ARG_LINK})
  vqx_register_tests(${name} "" "${ARG_OUTSIDE_INPUT}")
endfunction()
