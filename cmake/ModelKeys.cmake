# The keys of the models the data server sends the web page: one list
# (dataserver/web/model-keys.json), which the server's writer of those models
# checks each key against and the page's tests read. The main build and the
# standalone fuzz build both write it as
# <binary dir>/generated/dataserver/publish/ModelKeys.inc, which the data
# server's sources include from the folder this sets in out_var.
function(tarvo_model_keys repo out_var)
  set(model_keys_file ${repo}/dataserver/web/model-keys.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${model_keys_file})
  file(READ ${model_keys_file} model_keys_json)
  string(JSON model_key_count LENGTH "${model_keys_json}" keys)
  set(MODEL_KEYS "")
  math(EXPR model_key_last "${model_key_count} - 1")
  foreach(k RANGE ${model_key_last})
    string(JSON key GET "${model_keys_json}" keys ${k})
    string(APPEND MODEL_KEYS "\"${key}\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/dataserver/publish/ModelKeys.inc CONTENT "${MODEL_KEYS}")
  set(${out_var} ${CMAKE_BINARY_DIR}/generated PARENT_SCOPE)
endfunction()
