# One INTERFACE target carries the language standard, warnings and Qt strictness;
# every target of the project links it.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

include(GNUInstallDirs)

add_library(ost_common INTERFACE)
target_compile_features(ost_common INTERFACE cxx_std_20)
target_compile_options(ost_common INTERFACE -Wall -Wextra)
# GCC 12 reports -Wrestrict for std::string concatenation at -O3 (GCC bug 105329): a
# false alarm in the library headers that would bury real warnings in release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(ost_common INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
target_compile_definitions(ost_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  _FILE_OFFSET_BITS=64)
target_include_directories(ost_common INTERFACE ${PROJECT_SOURCE_DIR})

# The one version source: ost_version.h in the build tree, from project() VERSION.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/ost_version.h @ONLY)
target_include_directories(ost_common INTERFACE ${PROJECT_BINARY_DIR}/generated)

set(OST_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
if(OST_SANITIZE)
  add_compile_options(-fsanitize=${OST_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${OST_SANITIZE})
endif()

find_package(Threads REQUIRED)

# Helper for test executables: one executable per unit, registered with CTest.
#   ost_add_test(NAME name LABELS unit SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(ost_add_test)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ost_common GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
  if(T_ENV)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()
