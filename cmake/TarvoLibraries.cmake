# The library folders in dependency order: a folder may use only the folders
# before it. The program, its tests and the fuzz build all take them from here.
# wire/ holds what the program and the data server both speak (the websocket
# wire, its compression, the secret rules); client/ the program's connection
# to the data server over it. The data server stands beside the
# program's folders: it links only the folders it names, and only tarvo-server
# and the tests link it.
set(TARVO_FOLDERS core data media wire client gpu ui app sheets formula server dataserver dataframe
                  interaction import charts dashboards panes pages tools program)
# The folders a folder links, where that is not every folder before it.
set(TARVO_USES_data core)
set(TARVO_USES_media core data)
set(TARVO_USES_wire core data)
# The program's client of the data server: no window, so the data server's
# tests, which sign in with it, link no display library.
set(TARVO_USES_client core data wire)
set(TARVO_USES_dataserver core data media wire)
# Folders no later folder links unless it names them.
set(TARVO_SIDE_FOLDERS dataserver)
# The tops of the programs other than the window's, above every folder: a top
# folder builds with the folders it names and the engine without the window
# (cmake/TarvoEngine.cmake), and only its program and that program's tests
# link it. serverengine: tarvo-server's main and the engine's evaluator of
# published dashboards.
set(TARVO_TOP_FOLDERS serverengine)
set(TARVO_USES_serverengine core data media wire dataserver sheets formula server dataframe)
# Folders split into rooms, in their order: a room may use only the rooms
# before it (and the folders before its folder). The rooms are part of their
# folder's one library; scripts/check_order.sh holds the sources to both orders.
set(TARVO_ROOMS_ui context draw widgets text forms)
set(TARVO_ROOMS_pages frame sheet chart map settings dashboard server app)
set(TARVO_ROOMS_charts records base bar line pie bubble scatter venn wordcloud geo views kinds)
set(TARVO_ROOMS_core basics system)
set(TARVO_ROOMS_gpu device draw compute)
set(TARVO_ROOMS_dataserver store publish serve)
set(TARVO_ROOMS_data values frames colours geo records looks)
set(TARVO_ROOMS_sheets tiles state project)
set(TARVO_ROOMS_formula parse kernels eval functions loop)
set(TARVO_ROOMS_dataframe columns ops graph)
set(TARVO_ROOMS_interaction layer grid editors)
set(TARVO_ROOMS_import csv convert guided)
set(TARVO_ROOMS_dashboards panes files canvas)
set(TARVO_ROOMS_panes chrome worksheet datasheet)

# The packages of the given folders' sources and of every folder they use,
# by the folders' names alone (the standalone fuzz build has no folder
# libraries to take them from): TARVO_USES_<folder>, by default every folder
# before it but the side folders.
function(tarvo_folder_packages out_var)
  set(packages "")
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo folder)
    if(folder IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${folder})
    list(APPEND packages ${TARVO_PACKAGES_${folder}})
    if(DEFINED TARVO_USES_${folder})
      list(APPEND todo ${TARVO_USES_${folder}})
    else()
      foreach(before IN LISTS TARVO_FOLDERS)
        if(before STREQUAL folder)
          break()
        endif()
        if(NOT before IN_LIST TARVO_SIDE_FOLDERS)
          list(APPEND todo ${before})
        endif()
      endforeach()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES packages)
  set(${out_var} ${packages} PARENT_SCOPE)
endfunction()

# One library per top-level folder, built from the sources found there. A
# folder links the folders it uses (TARVO_USES_<folder>, by default every
# folder before it but the side folders) and the packages it uses
# (TARVO_PACKAGES_<folder>, cmake/Dependencies.cmake).
# TARVO_LIBS_UPTO_<folder>: the folder's library and all it links, later ones
# first, for a test or tool of that folder. TARVO_PROGRAM_LIBS: every library
# but the side folders'; TARVO_ALL_LIBS: every library.
function(tarvo_add_libraries)
  set(kind STATIC)
  if(TARVO_SHARED_LIBS)
    set(kind SHARED)
  endif()
  set(built "")
  set(program "")
  set(TARVO_ENGINE_PARTS "")
  foreach(folder IN LISTS ARGN)
    if(DEFINED TARVO_USES_${folder})
      set(uses ${TARVO_USES_${folder}})
    else()
      set(uses ${program})
    endif()
    # The closure of what the folder uses, later folders first.
    set(closure "")
    foreach(used IN LISTS uses)
      if(NOT TARGET tarvo_${used})
        continue()
      endif()
      list(APPEND closure tarvo_${used} ${TARVO_LIBS_UPTO_${used}})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    set(ordered "")
    foreach(lib IN LISTS built)
      if(lib IN_LIST closure)
        list(PREPEND ordered ${lib})
      endif()
    endforeach()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
    list(FILTER sources EXCLUDE REGEX "/program/main\\.cpp$")
    if(sources)
      tarvo_websocket_cxx17(${sources})
      tarvo_vulkan_first(sources ${sources})
      tarvo_engine_part(sources engine ${folder} ${sources})
      add_library(tarvo_${folder} ${kind} ${sources})
      if(sources)
        tarvo_unity(tarvo_${folder})
      endif()
      if(TARVO_FUZZ_IN_BUILD AND folder IN_LIST TARVO_FUZZED_FOLDERS)
        target_compile_options(tarvo_${folder} PRIVATE -fsanitize=fuzzer-no-link)
      endif()
      target_link_libraries(tarvo_${folder} PUBLIC tarvo_base ${TARVO_PACKAGES_${folder}} ${ordered})
      # The engine's sources of the folder, compiled once for the folder's
      # library and the engine without the window (cmake/TarvoEngine.cmake).
      if(engine)
        add_library(tarvo_engine_${folder} OBJECT ${engine})
        tarvo_unity(tarvo_engine_${folder})
        set_target_properties(tarvo_engine_${folder} PROPERTIES POSITION_INDEPENDENT_CODE ${TARVO_SHARED_LIBS})
        if(TARVO_FUZZ_IN_BUILD AND folder IN_LIST TARVO_FUZZED_FOLDERS)
          target_compile_options(tarvo_engine_${folder} PRIVATE -fsanitize=fuzzer-no-link)
        endif()
        target_link_libraries(tarvo_engine_${folder} PUBLIC tarvo_base ${TARVO_ENGINE_PACKAGES} ${TARVO_ENGINE_LIBS})
        target_sources(tarvo_${folder} PRIVATE $<TARGET_OBJECTS:tarvo_engine_${folder}>)
        list(APPEND TARVO_ENGINE_PARTS tarvo_engine_${folder})
        set(TARVO_ENGINE_PARTS ${TARVO_ENGINE_PARTS} PARENT_SCOPE)
      endif()
      list(APPEND built tarvo_${folder})
      if(NOT folder IN_LIST TARVO_SIDE_FOLDERS)
        list(APPEND program ${folder})
      endif()
      list(PREPEND ordered tarvo_${folder})
    endif()
    set(TARVO_LIBS_UPTO_${folder} ${ordered})
    set(TARVO_LIBS_UPTO_${folder} ${ordered} PARENT_SCOPE)
  endforeach()
  set(all "")
  set(program_libs "")
  foreach(lib IN LISTS built)
    list(PREPEND all ${lib})
    string(REGEX REPLACE "^tarvo_" "" folder ${lib})
    if(NOT folder IN_LIST TARVO_SIDE_FOLDERS)
      list(PREPEND program_libs ${lib})
    endif()
  endforeach()
  if(NOT all)
    add_library(tarvo_empty INTERFACE)
    target_link_libraries(tarvo_empty INTERFACE tarvo_deps)
    set(all tarvo_empty)
    set(program_libs tarvo_empty)
  endif()
  set(TARVO_ALL_LIBS ${all} PARENT_SCOPE)
  set(TARVO_PROGRAM_LIBS ${program_libs} PARENT_SCOPE)
endfunction()
