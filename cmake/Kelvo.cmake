# Shared compile settings and the helpers every folder uses to declare its target.

add_library(kelvo_options INTERFACE)
target_compile_features(kelvo_options INTERFACE cxx_std_20)
target_include_directories(kelvo_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(kelvo_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict false positives inside libstdc++'s std::string at -O3 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kelvo_options INTERFACE -Wno-restrict)
endif()
if(KELVO_WERROR)
  target_compile_options(kelvo_options INTERFACE -Werror)
endif()
if(KELVO_SANITIZE)
  target_compile_options(kelvo_options INTERFACE -fsanitize=${KELVO_SANITIZE} -fno-omit-frame-pointer)
  # Tests that take the process to the edge of a resource the sanitizers' own checks need ask this.
  target_compile_definitions(kelvo_options INTERFACE KELVO_SANITIZED=1)
  # Clang 14 cannot emit -fsanitize=function checks for template coroutines (WhenAll<T>, any
  # templated Task-returning coroutine): "Cannot represent a difference across sections".
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15
     AND KELVO_SANITIZE MATCHES "undefined")
    target_compile_options(kelvo_options INTERFACE -fno-sanitize=function)
  endif()
  target_link_options(kelvo_options INTERFACE -fsanitize=${KELVO_SANITIZE})
endif()

# kelvo_library(<name> [DEPS ...] [EXCLUDE folder...]): one static library from every .cpp below
# the calling folder, but those below an EXCLUDE folder (a sub-library with its own target).
function(kelvo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC kelvo_options ${ARG_DEPS})
endfunction()

# Test files (below tests/) that define file-local names another file of their program defines too.
set(KELVO_UNITY_ALONE
  collab/PacketSerializerTest.cpp
  designer/GesturesTest.cpp
  document/KelvoSceneParserTest.cpp
  figures/PrimitiveShapesTest.cpp
  platform/ar/EnvironmentTest.cpp
  platform/io/OwnedTemporaryFolderTest.cpp
  platform/render/HexToRGBATest.cpp
  platform/render/RendererGLTest.cpp
  platform/tasks/FrameSchedulerTest.cpp
  platform/tasks/TaskTest.cpp
  platform/tasks/WhenAllTest.cpp
)

# kelvo_test_suite(<name> [DEPS ...] [EXCLUDE_FILES file...]): one GoogleTest program from every .cpp
# below the calling folder but the EXCLUDE_FILES (support code that a library of its own shares).
function(kelvo_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE_FILES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file ${ARG_EXCLUDE_FILES})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  # A build that runs a few suites of a program (the sanitizer run) compiles only their files;
  # a program none of whose files match stays whole, for the builds that do not name it.
  if(KELVO_TEST_SOURCES)
    set(chosen "")
    foreach(source ${sources})
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR}/tests ${source})
      if(path MATCHES "^(${KELVO_TEST_SOURCES})")
        list(APPEND chosen ${source})
      endif()
    endforeach()
    if(chosen)
      set(sources ${chosen})
    endif()
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE kelvo_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # Most of a test file's compile is parsing the headers it shares with the files beside it, so the
  # files are compiled a few at a time. A file whose file-local names clash with a neighbour's is
  # listed in KELVO_UNITY_ALONE and compiled on its own.
  if(KELVO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELVO_UNITY_TESTS_BATCH})
    foreach(source ${sources})
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR}/tests ${source})
      if(path IN_LIST KELVO_UNITY_ALONE)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  # Under the sanitizers the test files' own code is checked as well unoptimised, and builds in half
  # the time; the libraries keep the build's level.
  if(KELVO_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_compile_definitions(${name} PRIVATE KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Tests never read or write the user's own preferences and files.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "KELVO_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home")
endfunction()
