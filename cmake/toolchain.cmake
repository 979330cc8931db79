# Language level, warnings, and what makes builds quick.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -fno-semantic-interposition)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Interfaces of one object may give one name to different operations.
  add_compile_options(-Wno-overloaded-virtual)
endif()

# Paths are made relative to the checkout, so that checkouts share one cache. Each header is
# hashed from its content, and one changed while a file compiles keeps that file out of the cache,
# so that no checkout is handed an object made from another's headers.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE})
endif()

# The functions that every row of a scan runs are marked hot, and each starts a cache line. The
# linker keeps them together in a section of their own, not among the rest of their files' code:
# the rows then run through the same few cache lines however the code around them grows, where
# functions laid out by chance can evict each other from the instruction cache on every row. The
# GNU linker keeps them together unasked.
find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold LINKER:-z,keep-text-section-prefix)
endif()

set(MORVATH_STANDARD_HEADERS
    <algorithm> <array> <atomic> <bit> <charconv> <chrono> <cmath> <cstdint> <cstring> <functional>
    <limits> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <unordered_map>
    <unordered_set> <utility> <variant> <vector>)

# Precompiles the standard headers, and any given, for a target. Clang's precompiled headers can't
# move between checkouts, so only GCC gets them.
function(morvath_precompile target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${MORVATH_STANDARD_HEADERS} ${ARGN})
  endif()
endfunction()

function(morvath_share_precompiled target owner)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
