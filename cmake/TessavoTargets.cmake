# tessavo_headers(TARGET FOLDER): TARGET's headers are included by their
# folder ("frame/PackedDib.h", "video/ser/SerReader.h"), and only the folders
# of the targets it links can be seen. Each folder gets its own include root
# in the build tree, holding one link at the folder's path; a target links
# what it builds on and so sees those roots and no others. An include that
# points the wrong way (a header of tracking/ reaching into run/, the SER
# reader reaching into avi/) fails to build.
function(tessavo_headers target folder)
  string(REPLACE "/" "_" root_name ${folder})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
