# What keeps a build from scratch short as the code grows: sources compiled in
# batches (unity builds) and the test suite's heavy headers precompiled once.
# CI builds everything with the sanitizers on two cores and no
# compiler cache, so the cost per source line is what counts.

# Each library and test executable compiles its sources a batch at a time: the
# headers a batch shares are parsed, and their inline code generated, once.
# Both are on in CI (scripts/test.sh; the run command batches too) and off by default: in a developer's
# build an edited source would recompile its whole batch, and ccache does not
# cache a compile that reads a precompiled header, so a fresh build directory
# would no longer start from the cache.
option(TARVO_UNITY "Compile the sources of each library and test executable in batches" OFF)
set(TARVO_UNITY_BATCH 24 CACHE STRING "Sources compiled together in one batch")
option(TARVO_PCH "Precompile the headers every test parses" OFF)

# Run each test executable as a few shards rather than one process per test.
# Off by default so that a developer can still pick single tests with ctest -R.
option(TARVO_TEST_SHARDS "Run the tests of each folder as a few processes" OFF)

# Line tables are all a sanitizer report needs for its stack traces; full
# debug information (types, variables) costs a third more compile time and
# makes the objects three times as large.
option(TARVO_LINE_TABLES "Keep only line tables in the debug information" OFF)
if(TARVO_LINE_TABLES)
  add_compile_options(-g1)
endif()

# The sanitized test build links some forty executables (test folders, fuzz
# targets, benchmarks), each holding most of the program's libraries: linked
# statically, its folder grows past 13 GB, more than a CI machine may have
# free. As shared libraries each library is on disk once, and the links are
# a fraction of the time. The program's own build keeps static libraries.
option(TARVO_SHARED_LIBS "Build the folders' libraries as shared libraries" OFF)

# LLVM's linker links the sanitized test executables and fuzz targets (some
# 200 MB each) in a third of the GNU linker's time; it is used when the
# compiler takes it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TARVO_HAVE_LLD)
if(TARVO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Sources that include vulkan.hpp (directly, or through the one gpu/ header
# that does) go first, so that they share batches and the header is parsed as
# few times as possible.
function(tarvo_vulkan_first out_var)
  set(heavy "")
  set(rest "")
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} hits REGEX "vulkan\\.hpp|VulkanExtensionsAndFeatures\\.h" LIMIT_COUNT 1)
    if(hits)
      list(APPEND heavy ${source})
    else()
      list(APPEND rest ${source})
    endif()
  endforeach()
  set(${out_var} ${heavy} ${rest} PARENT_SCOPE)
endfunction()

# Batches a target's sources when unity builds are on. A library source with
# a using-directive at file scope is compiled on its own: in a batch the
# directive would reach the sources after it and make their names ambiguous.
# So is one that includes Xlib's header, whose macros (None, Status, Bool)
# would rename words of the sources after it.
function(tarvo_unity target)
  if(TARVO_UNITY)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        file(STRINGS ${source} hits REGEX "^(using namespace |#include <(X11/|gdk/gdkx\\.h|GLFW/glfw3native\\.h))"
             LIMIT_COUNT 1)
        if(hits)
          set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${TARVO_UNITY_BATCH})
  endif()
endfunction()

# A batched build still checks that each test and benchmark source compiles on
# its own: one that leans on a header an earlier source of its batch included
# fails here. Syntax only (nothing is generated, so these steps run again in
# every build) and with the test headers precompiled, it costs a fraction of
# compiling the tests unbatched. The libraries' sources are batched in every
# build CI makes (the run command's too): scripts/check_alone.sh compiles
# them one by one with the run command's compiler, in CI (.ci/run) those
# changed since its last pass (or in the last commit), every one with ALL=1.
option(TARVO_CHECK_ALONE "In a batched build, check that every test and benchmark source compiles on its own" OFF)
# scripts/check_alone.sh: every source is only parsed, nothing is generated.
option(TARVO_SYNTAX_ONLY "Compile syntax only (a check of sources, no objects)" OFF)
if(TARVO_SYNTAX_ONLY)
  add_compile_options(-fsyntax-only)
endif()
function(tarvo_check_alone target)
  if(NOT (TARVO_UNITY AND TARVO_CHECK_ALONE))
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(libs ${target} LINK_LIBRARIES)
  add_library(${target}_alone OBJECT ${sources})
  target_link_libraries(${target}_alone PRIVATE ${libs})
  target_compile_options(${target}_alone PRIVATE -fsyntax-only)
  if(TARVO_PCH AND TARGET tarvo_testsupport)
    target_precompile_headers(${target}_alone REUSE_FROM tarvo_testsupport)
  endif()
endfunction()
