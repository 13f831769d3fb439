# Every layer publishes only its own headers, while sources keep including
# them as "folder/file.h". A target's headers are reachable through a folder
# of its own under the build tree that holds a symbolic link to the source
# folder (or to single headers), so an include of a layer the target does not
# link fails to compile.
#
#   publish_headers(TARGET SCOPE [FOLDERS folder...] [FILES folder/file.h...])
function(publish_headers target scope)
  cmake_parse_arguments(P "" "" "FOLDERS;FILES" ${ARGN})
  string(TOLOWER ${scope} kind)
  set(root ${PROJECT_BINARY_DIR}/include/${target}-${kind})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${P_FOLDERS})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "publish_headers(${target}): no folder ${folder}")
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  foreach(header ${P_FILES})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "publish_headers(${target}): no header ${header}")
    endif()
    get_filename_component(folder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
