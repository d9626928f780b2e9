# External packages. Each library folder links the packages its own sources
# use (TARVO_PACKAGES_<folder>) and what the folders it uses bring; an
# executable links the folder libraries of what it holds and with them their
# packages. tarvo_deps gathers every package, for a build of no folder.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(FastFloat REQUIRED)
find_package(simdjson REQUIRED)
find_package(glm REQUIRED)
find_package(glfw3 3.3 REQUIRED)
find_package(Vulkan REQUIRED COMPONENTS glslc)
find_package(Boost 1.74 REQUIRED COMPONENTS system regex program_options)
find_package(OpenSSL REQUIRED)
find_package(websocketpp REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(TRE REQUIRED IMPORTED_TARGET tre)
pkg_check_modules(SHP REQUIRED IMPORTED_TARGET shapelib)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# Xlib itself, for the handler of a lost display (GLFW opens Xlib at run time).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
# PostgreSQL's own parser (libpg-query-dev), by which the PostgreSQL store
# reads a reader's statement before running it. Debian ships the archive only.
find_path(PG_QUERY_INCLUDE_DIR pg_query.h REQUIRED)
find_library(PG_QUERY_LIBRARY NAMES libpg_query.a pg_query REQUIRED)
add_library(tarvo_pkg_pg_query INTERFACE)
target_include_directories(tarvo_pkg_pg_query INTERFACE ${PG_QUERY_INCLUDE_DIR})
target_link_libraries(tarvo_pkg_pg_query INTERFACE ${PG_QUERY_LIBRARY})

# What every library has: the repository's include root, the build's macros,
# threads and the dynamic loader.
add_library(tarvo_base INTERFACE)
target_link_libraries(tarvo_base INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
# IMGUI_DISABLE_SSE: imgui_internal.h would otherwise pull every x86
# intrinsics header (about a fifth of what a source that includes it parses)
# for one static inline reciprocal square root; nothing here needs it.
target_compile_definitions(tarvo_base INTERFACE
  IMGUI_DISABLE_SSE
  VULKAN_HPP_DISPATCH_LOADER_DYNAMIC=1
  GLFW_INCLUDE_NONE
  TARVO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  TARVO_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  TARVO_VERSION_PATCH=${PROJECT_VERSION_PATCH})
target_include_directories(tarvo_base INTERFACE ${PROJECT_SOURCE_DIR})

# Debian ships Dear ImGui as a static archive only. With the folders built as
# shared libraries (TARVO_SHARED_LIBS, cmake/BuildSpeed.cmake) each library
# would take its own copy of the parts it calls, and with it its own current
# context: there the archive's core objects become one shared library of
# their own that every folder using it links.
add_library(tarvo_pkg_imgui INTERFACE)
if(TARVO_SHARED_LIBS)
  list(FILTER IMGUI_LINK_LIBRARIES INCLUDE REGEX "libimgui\\.a$")
  set(imgui_objects ${CMAKE_BINARY_DIR}/imgui_objects)
  file(MAKE_DIRECTORY ${imgui_objects})
  set(imgui_members imgui.o imgui_draw.o imgui_tables.o imgui_widgets.o)
  execute_process(COMMAND ${CMAKE_AR} x ${IMGUI_LINK_LIBRARIES} ${imgui_members}
                  WORKING_DIRECTORY ${imgui_objects} RESULT_VARIABLE extracted)
  if(NOT extracted EQUAL 0)
    message(FATAL_ERROR "Cannot take Dear ImGui's objects out of ${IMGUI_LINK_LIBRARIES}")
  endif()
  list(TRANSFORM imgui_members PREPEND ${imgui_objects}/)
  add_library(tarvo_imgui SHARED ${imgui_members})
  set_target_properties(tarvo_imgui PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(tarvo_imgui PRIVATE PkgConfig::STB)
  target_include_directories(tarvo_imgui INTERFACE ${IMGUI_INCLUDE_DIRS})
  target_link_libraries(tarvo_pkg_imgui INTERFACE tarvo_imgui PkgConfig::STB)
else()
  target_link_libraries(tarvo_pkg_imgui INTERFACE PkgConfig::IMGUI)
endif()

# The packages each folder's own sources use.
set(TARVO_PACKAGES_core FastFloat::fast_float simdjson::simdjson glm::glm PkgConfig::LIBZIP)
set(TARVO_PACKAGES_data ZLIB::ZLIB)
set(TARVO_PACKAGES_media PkgConfig::STB)
set(TARVO_PACKAGES_wire ZLIB::ZLIB Boost::system OpenSSL::SSL OpenSSL::Crypto websocketpp::websocketpp)
set(TARVO_PACKAGES_dataserver PkgConfig::SQLITE3 PkgConfig::LIBPQ tarvo_pkg_pg_query OpenSSL::SSL OpenSSL::Crypto Boost::program_options
                              Boost::system websocketpp::websocketpp)
set(TARVO_PACKAGES_gpu glfw Vulkan::Headers tarvo_pkg_imgui)
set(TARVO_PACKAGES_ui glfw tarvo_pkg_imgui PkgConfig::STB)
set(TARVO_PACKAGES_app glfw Vulkan::Headers tarvo_pkg_imgui PkgConfig::STB PkgConfig::X11)
set(TARVO_PACKAGES_formula Boost::regex PkgConfig::TRE)
set(TARVO_PACKAGES_server websocketpp::websocketpp PkgConfig::STB)
set(TARVO_PACKAGES_interaction PkgConfig::GTK3)
set(TARVO_PACKAGES_charts PkgConfig::SHP)

add_library(tarvo_deps INTERFACE)
target_link_libraries(tarvo_deps INTERFACE tarvo_base
  ZLIB::ZLIB FastFloat::fast_float simdjson::simdjson glm::glm
  glfw Vulkan::Headers Boost::system Boost::regex OpenSSL::SSL OpenSSL::Crypto
  websocketpp::websocketpp
  PkgConfig::LIBZIP PkgConfig::STB PkgConfig::TRE PkgConfig::SHP
  PkgConfig::GTK3 tarvo_pkg_imgui)

# websocketpp 0.8.2 (Debian 12) does not compile as C++20: its logger and
# endpoints declare constructors and destructors with template-ids. The few
# sources that use it (they name "websocketpp") are compiled as C++17; they
# include nothing that needs C++20. Call in the directory that makes the target.
# Such a source is always compiled on its own: in a batch it would share one
# C++20 translation unit with sources that need C++20 (data/values/ByteStream.h and
# most others), and a C++20 precompiled header cannot be used with it.
function(tarvo_websocket_cxx17)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} hits REGEX "websocketpp" LIMIT_COUNT 1)
    if(hits)
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-std=c++17"
        SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
