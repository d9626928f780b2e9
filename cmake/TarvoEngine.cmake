# The engine a process without the window evaluates documents with: the tile
# store and the sheet records, the formula evaluator, the dataframe pipelines
# and the data graph, over the folders below the window (core, data). The
# program links the same objects in their folders' libraries (each engine
# source is compiled once, with the engine's headers only), where the
# composition root installs the window's sides of the engine's seams (the
# sheet registry as Blocks::EngineHost, the client's connection for the data
# graph, the GPU evaluators); tarvo_engine holds none of those sides and links
# no window, UI or GPU library. The recipe code scan is the engine's own
# (dataframe/graph/DF_GraphScan.h): the program installs the same one.
# Every source of formula/ and dataframe/ belongs to it but the GPU paths and
# the data graph's program side; of sheets/, the tile store, its cell
# commands and the sheet records; of client/, the SQL helper; of server/, the
# recipes, their registry without the thumbnails and the recipe code scan
# without the editor's hook.
file(GLOB_RECURSE TARVO_ENGINE_SOURCES RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/formula/*.cpp ${PROJECT_SOURCE_DIR}/dataframe/*.cpp)
list(FILTER TARVO_ENGINE_SOURCES EXCLUDE REGEX
     "^dataframe/[a-z]+/(CEvalGPU[A-Za-z]*|IO_GPU[A-Za-z]*|RVRadixSort|DF_GraphProgram)\\.cpp$")
list(APPEND TARVO_ENGINE_SOURCES
     sheets/tiles/EngineHost.cpp sheets/tiles/TileCache.cpp sheets/tiles/TileCacheCells.cpp sheets/tiles/TileCacheModify.cpp
     sheets/tiles/DataSConfig.cpp sheets/tiles/SConfig.cpp sheets/tiles/CellParser.cpp sheets/tiles/FormatDecoder.cpp
     sheets/tiles/SheetFormula.cpp sheets/tiles/SheetStructure.cpp sheets/tiles/Multi_CellChange.cpp
     client/SQLHelper.cpp server/GGNode.cpp
     server/ServerRecipe.cpp server/ServerRecipeManager.cpp server/ServerRecipeBlocks.cpp server/ServerRecipeScan.cpp)
# The folders below the window it links, and the packages of the folders its
# sources come from.
set(TARVO_ENGINE_LIBS tarvo_data tarvo_core)
set(TARVO_ENGINE_PACKAGES ${TARVO_PACKAGES_formula})

# The engine's sources among a folder's: out_engine gets them, out_rest the
# others. The folder's library compiles them as an object library of their
# own (tarvo_engine_<folder>, cmake/TarvoLibraries.cmake) that it and the
# engine both take, so each is compiled once.
function(tarvo_engine_part out_rest out_engine folder)
  set(rest "")
  set(engine "")
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST TARVO_ENGINE_SOURCES)
      list(APPEND engine ${source})
    else()
      list(APPEND rest ${source})
    endif()
  endforeach()
  set(${out_rest} ${rest} PARENT_SCOPE)
  set(${out_engine} ${engine} PARENT_SCOPE)
endfunction()

# The engine of the folders' object libraries (TARVO_ENGINE_PARTS, made by
# tarvo_add_libraries): no source is compiled again for it.
function(tarvo_add_engine)
  set(objects "")
  foreach(part IN LISTS TARVO_ENGINE_PARTS)
    list(APPEND objects $<TARGET_OBJECTS:${part}>)
  endforeach()
  add_library(tarvo_engine STATIC ${objects})
  target_link_libraries(tarvo_engine PUBLIC tarvo_base ${TARVO_ENGINE_PACKAGES} ${TARVO_ENGINE_LIBS})
endfunction()

# tarvo-server's top (serverengine/, a TARVO_TOP_FOLDERS entry): the engine's
# evaluator of published dashboards over the data server's library and the
# engine, for tarvo-server and its tests; main.cpp is the program's own.
function(tarvo_add_server_top)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/serverengine/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tarvo_serverengine STATIC ${sources})
  tarvo_unity(tarvo_serverengine)
  target_link_libraries(tarvo_serverengine PUBLIC tarvo_engine ${TARVO_LIBS_UPTO_dataserver})
endfunction()
