# tessavo_headers(TARGET FOLDER): TARGET's headers are included by their
# folder ("frame/PackedDib.h"), and only the folders of the targets it links
# can be seen. Each folder gets its own include root in the build tree, holding
# one link named after the folder; a target links what it builds on and so
# sees those roots and no others. An include that points the wrong way (a
# header of tracking/ reaching into run/) fails to build.
function(tessavo_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
