# Every layer's headers are included as "layer/file.h". Rather than putting the source root on
# the include path, where any layer could include any other unnoticed, each layer target gets
# an include root of its own that holds only a link to its folder. A target sees a layer's
# headers only when it links that layer's target, so an include against the layering does not
# compile.
function(kettrik_layer_headers target layer)
    set(root ${PROJECT_BINARY_DIR}/layers/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
