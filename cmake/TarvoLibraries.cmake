# The library folders in dependency order: a folder may use only the folders
# before it. The program, its tests and the fuzz build all take them from here.
set(TARVO_FOLDERS core data gpu ui app sheets formula server media dataserver dataframe
                  interaction import charts dashboards panes pages tools program)
# Folders split into rooms, in their order: a room may use only the rooms
# before it (and the folders before its folder). The rooms are part of their
# folder's one library; scripts/check_order.sh holds the sources to both orders.
set(TARVO_ROOMS_ui core text forms)
set(TARVO_ROOMS_pages frame sheet chart map settings dashboard server app)
set(TARVO_ROOMS_charts records base bar line pie bubble scatter venn wordcloud geo views kinds)

# One static library per top-level folder, built from the sources found there.
# A folder links every folder before it in the given order.
function(tarvo_add_libraries)
  set(kind STATIC)
  if(TARVO_SHARED_LIBS)
    set(kind SHARED)
  endif()
  set(previous "")
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
    list(FILTER sources EXCLUDE REGEX "/(program|dataserver)/main\\.cpp$")
    if(sources)
      tarvo_websocket_cxx17(${sources})
      tarvo_vulkan_first(sources ${sources})
      add_library(tarvo_${folder} ${kind} ${sources})
      tarvo_unity(tarvo_${folder})
      if(TARVO_FUZZ_IN_BUILD)
        target_compile_options(tarvo_${folder} PRIVATE -fsanitize=fuzzer-no-link)
      endif()
      target_link_libraries(tarvo_${folder} PUBLIC tarvo_deps ${previous})
      # libraries later in the order come first on the link line
      list(PREPEND previous tarvo_${folder})
    endif()
    # What a test of this folder links: the folder's library and those below.
    set(TARVO_LIBS_UPTO_${folder} ${previous} PARENT_SCOPE)
  endforeach()
  if(NOT previous)
    add_library(tarvo_empty INTERFACE)
    target_link_libraries(tarvo_empty INTERFACE tarvo_deps)
    set(previous tarvo_empty)
  endif()
  set(TARVO_ALL_LIBS ${previous} PARENT_SCOPE)
endfunction()
