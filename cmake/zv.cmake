# One static library per core subsystem: every .cpp of its folder, so adding a
# source file needs no change here.
function(zv_core_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# Test code is optimised lightly in a release build: that halves its build
# time, and the code under test keeps the build's own optimisation.
function(zv_test_build_options name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
endfunction()

# The test framework and the JSON library, parsed once for all test programs
# instead of once per test file: that parse was most of a test file's build time.
function(zv_test_precompiled_headers name)
  get_property(owner GLOBAL PROPERTY zv_test_pch_owner)
  if(owner)
    target_precompile_headers(${name} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
                              <filesystem> <functional> <map> <string> <vector>)
    set_property(GLOBAL PROPERTY zv_test_pch_owner ${name})
  endif()
endfunction()

# One test executable per folder of tests/.
function(zv_test_folder name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} zv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  zv_test_build_options(${name})
  zv_test_precompiled_headers(${name})
  target_compile_definitions(${name} PRIVATE ZV_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
                             ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The catalog's summary cache goes to the build tree, not the user's cache folder.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       ENVIRONMENT XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache)
endfunction()
