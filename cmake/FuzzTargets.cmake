# What the fuzz targets (fuzz/*_fuzz.cpp) name, read in the same way by the
# standalone fuzz build and by the sanitized test build, which makes the
# targets (fuzz/CMakeLists.txt) and instruments their libraries
# (cmake/TarvoLibraries.cmake).

# What a target's "Fuzz sources:" line names: the folders it links whole
# and the files compiled into it, those of the folders it links excepted
# (they come with the folder). Both builds read the line here, and one that
# names a moved or deleted file fails to configure either build.
function(tarvo_fuzz_entries file repo sources_var folders_var)
  file(STRINGS ${file} line REGEX "^// Fuzz sources:")
  string(REGEX REPLACE "^// Fuzz sources:[ ]*" "" line "${line}")
  separate_arguments(entries UNIX_COMMAND "${line}")
  set(folders "")
  foreach(entry IN LISTS entries)
    if(NOT EXISTS ${repo}/${entry})
      message(FATAL_ERROR "${file} names ${entry} in its fuzz sources, which is not in the repository")
    endif()
    if(IS_DIRECTORY ${repo}/${entry})
      list(APPEND folders ${entry})
    endif()
  endforeach()
  set(sources "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "/.*" "" folder "${entry}")
    if(NOT IS_DIRECTORY ${repo}/${entry} AND NOT folder IN_LIST folders)
      list(APPEND sources ${repo}/${entry})
    endif()
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${folders_var} ${folders} PARENT_SCOPE)
endfunction()

# The packages of the files a target compiles in: those of their folders and
# of the folders they use (tarvo_folder_packages, cmake/TarvoLibraries.cmake).
# A target links with --as-needed, so a package that none of its code calls
# is not loaded when it starts, which is much of a short run's time.
function(tarvo_fuzz_file_packages out_var repo)
  set(file_folders "")
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${repo} ${source})
    string(REGEX REPLACE "/.*" "" folder "${relative}")
    if(folder IN_LIST TARVO_FOLDERS)
      list(APPEND file_folders ${folder})
    endif()
  endforeach()
  tarvo_folder_packages(packages ${file_folders})
  set(${out_var} ${packages} PARENT_SCOPE)
endfunction()

# The library folders some fuzz target links whole: in the sanitized test
# build only their libraries carry libFuzzer's coverage counters, which cost
# about a fifth of a library's compile time (and its tests' run time) where
# no fuzzer reads them.
function(tarvo_fuzzed_folders out_var repo)
  file(GLOB targets CONFIGURE_DEPENDS ${repo}/fuzz/*_fuzz.cpp)
  set(all "")
  foreach(file IN LISTS targets)
    tarvo_fuzz_entries(${file} ${repo} sources folders)
    list(APPEND all ${folders})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out_var} ${all} PARENT_SCOPE)
endfunction()
