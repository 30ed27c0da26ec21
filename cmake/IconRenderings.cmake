# The icon's renderings at the sizes a desktop asks for, built into the
# program beside its 32 by 32 picture in sixteen colours:
# linkweir_icon_renderings(DIR) makes DIR/window/icon_renderings.inc from
# data/icons and sets ICON_RENDERINGS_INC to it, for a target in the
# calling directory to list among its sources.
function(linkweir_icon_renderings generated_dir)
    set(inc ${generated_dir}/window/icon_renderings.inc)
    set(files)
    set(pngs)
    foreach(size 16 48 64 128)
        set(png ${PROJECT_SOURCE_DIR}/data/icons/linkweir-${size}.png)
        list(APPEND files "kIcon${size}Png=${png}")
        list(APPEND pngs ${png})
    endforeach()
    add_custom_command(OUTPUT ${inc}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${inc} "-DFILES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
        DEPENDS ${pngs} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
        COMMENT "Embedding the icon's renderings"
        VERBATIM)
    set(ICON_RENDERINGS_INC ${inc} PARENT_SCOPE)
endfunction()
