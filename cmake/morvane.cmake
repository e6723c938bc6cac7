# Shared build settings and the helper that turns a folder into one static library.

set(MORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND MORVANE_WARNINGS -Wshadow=local)
else()
  list(APPEND MORVANE_WARNINGS -Wshadow-uncaptured-local)
endif()

if(MORVANE_SANITIZE STREQUAL "asan")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MORVANE_SANITIZE STREQUAL "fuzz")
  # Coverage for libFuzzer in every library; the fuzz targets add the fuzzer's own main.
  # clang 14 cannot emit its function-type check in coroutines built with coverage ("Cannot
  # represent a difference across sections"); that one check is left out of the fuzz builds.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(MORVANE_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT MORVANE_SANITIZE STREQUAL "none")
  # Sanitized debug builds run the whole suite; a little optimisation keeps it fast.
  add_compile_options(-O1 -g)
endif()

# morvane_library(<name> [DEPS <targets>...])
# Every .cpp below the current folder becomes part of the library; includes are rooted at the
# repository so a header is always named by its path ("engine/core/Log.h").
function(morvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${MORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
