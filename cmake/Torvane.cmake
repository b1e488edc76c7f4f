# Helpers shared by every folder's CMakeLists.txt.

# The standard headers that most files include, parsed once into a precompiled header instead of
# once a file (the parse of these is about a third of a file's compile time). The build made by
# Clang does without (TORVANE_PCH off), so that a file that forgets one of its includes still
# fails somewhere.
set(TORVANE_PCH_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <map> <memory> <mutex> <optional> <string> <string_view> <unordered_map> <utility> <vector>)

# torvane_precompiled_headers(<target> [REUSE])
# Gives the target's C++ files the precompiled standard headers: its own, or with REUSE those of
# torvane_pch, made once for every library compiled with the libraries' common flags (a library
# with flags of its own, from PRIVATE_DEPENDS, makes its own: GCC refuses a header precompiled
# with other definitions).
function(torvane_precompiled_headers target)
  if(NOT TORVANE_PCH)
    return()
  endif()
  if("REUSE" IN_LIST ARGN)
    target_precompile_headers(${target} REUSE_FROM torvane_pch)
  else()
    set(headers)
    foreach(header IN LISTS TORVANE_PCH_HEADERS)
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# The owner of the shared precompiled headers: a library of one empty file with the flags of the
# subsystem libraries.
function(torvane_shared_precompiled_headers)
  if(NOT TORVANE_PCH)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/generated/precompiled_headers.cpp)
  file(WRITE ${source} "// The precompiled standard headers' own file (cmake/Torvane.cmake).\n")
  add_library(torvane_pch STATIC ${source})
  target_include_directories(torvane_pch PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(torvane_pch PRIVATE ${TORVANE_WARNINGS})
  torvane_precompiled_headers(torvane_pch)
endfunction()

# torvane_library(<folder> [DEPENDS <targets...>] [PRIVATE_DEPENDS <targets...>])
# Makes the static library torvane_<folder> from every .cpp/.c under the folder.
# Include paths are rooted at the source tree: #include "core/text/ref_string.h".
function(torvane_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  set(target torvane_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_compile_options(${target} PRIVATE ${TORVANE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    if(ARG_PRIVATE_DEPENDS)
      torvane_precompiled_headers(${target})
    else()
      torvane_precompiled_headers(${target} REUSE)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# torvane_test(<folder> LIBS <targets...> [TEST_PROPERTIES <property> <value> ...])
# Makes the GoogleTest program test_<folder> from tests/<folder>/**.cpp and registers its cases,
# each with the given test properties (COST, the seconds a case takes about, makes CTest start
# the cases before cheaper ones, so that long ones do not run last on a fresh clone, where CTest
# knows no times yet; PROCESSORS counts a case as that many of CTest's parallel jobs).
function(torvane_test folder)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${TORVANE_WARNINGS})
  # The sanitizer build compiles the test files unoptimised: their long test bodies are most of
  # their compile time at -O1 (more than twice as long), while the time of a run goes to the
  # product code they call, which keeps the build's optimisation. The sanitizers check them all
  # the same.
  if(TORVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # Optimised, GCC 12 sees vector inserts of the test fixtures inlined into batched files and
  # warns of copies out of bounds that cannot happen (the warnings point into the standard
  # library's own copy loops); the product code keeps both warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT TORVANE_SANITIZE)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} torvane_test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    TORVANE_BUILD_DIR="${CMAKE_BINARY_DIR}" TORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Batches of 8 files, each compiled as one: the headers and the test framework are parsed once
  # a batch. The files of a batch share one translation unit, so what a test file declares
  # outside its functions needs a name of its own in its program (tests/tools/batch_names_test.cpp).
  # GCC warns of a class with linkage that holds a type of an anonymous namespace outside the main
  # file, which in a batch is every file.
  if(TORVANE_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # The test presets set SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy for every test.
  if(ARG_TEST_PROPERTIES)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_TEST_PROPERTIES})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
