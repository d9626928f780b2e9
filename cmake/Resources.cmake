# The resource tree beside the executable: "Data" (icons, sprites,
# assets), "ServerRecipes" (the step functions of data nodes, a folder per
# category) and "Shaders" (SPIR-V compiled from shaders/ by glslc).
set(TARVO_DATA_OUT ${CMAKE_BINARY_DIR}/Data)
set(TARVO_SHADERS_OUT ${CMAKE_BINARY_DIR}/Shaders)

file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/Data/*)
set(resource_outputs "")
foreach(file IN LISTS resource_files)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/resources/Data ${file})
  add_custom_command(OUTPUT ${TARVO_DATA_OUT}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${TARVO_DATA_OUT}/${rel}
    DEPENDS ${file})
  list(APPEND resource_outputs ${TARVO_DATA_OUT}/${rel})
endforeach()

file(GLOB_RECURSE recipe_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/ServerRecipes/*)
foreach(file IN LISTS recipe_files)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/resources ${file})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${CMAKE_BINARY_DIR}/${rel}
    DEPENDS ${file})
  list(APPEND resource_outputs ${CMAKE_BINARY_DIR}/${rel})
endforeach()

file(GLOB_RECURSE shader_files CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/shaders/*.comp ${PROJECT_SOURCE_DIR}/shaders/*.vert
     ${PROJECT_SOURCE_DIR}/shaders/*.frag)
file(GLOB_RECURSE shader_includes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/shaders/*.glsl)
# Compute kernels load their shaders from a vendor folder chosen by the
# driver: shaders/Compute/<path>.comp is built into every vendor folder as
# Shaders/Compute/<vendor>/<path>.comp.spv, and the dataframe sort's
# shaders/Dataframe/<path>.comp as Shaders/Dataframe/<vendor>/<path>.comp.spv.
set(compute_vendor_folders AMD NVIDIA)
foreach(file IN LISTS shader_files)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/shaders ${file})
  set(outs "")
  if(rel MATCHES "^(Compute|Dataframe)/(.*)$")
    foreach(vendor IN LISTS compute_vendor_folders)
      list(APPEND outs ${TARVO_SHADERS_OUT}/${CMAKE_MATCH_1}/${vendor}/${CMAKE_MATCH_2}.spv)
    endforeach()
  else()
    set(outs ${TARVO_SHADERS_OUT}/${rel}.spv)
  endif()
  foreach(out IN LISTS outs)
    get_filename_component(out_dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${Vulkan_GLSLC_EXECUTABLE} --target-env=vulkan1.1 -O -o ${out} ${file}
      DEPENDS ${file} ${shader_includes})
    list(APPEND resource_outputs ${out})
  endforeach()
endforeach()

add_custom_target(tarvo_resources ALL DEPENDS ${resource_outputs})
