# forbid_widget_headers(target): the build of `target` fails when one of its sources includes a
# Qt Widgets header, directly or through the project's own headers. Rules libraries use it so that
# they stay usable (and testable) without a window.
get_target_property(_qt_widgets_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(NO_WIDGETS_HEADER_DIR "")
foreach(_dir IN LISTS _qt_widgets_dirs)
    if(_dir MATCHES "QtWidgets$")
        set(NO_WIDGETS_HEADER_DIR "${_dir}")
    endif()
endforeach()
set(NO_WIDGETS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckNoWidgets.cmake)

function(forbid_widget_headers target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        if(IS_ABSOLUTE "${source}")
            list(APPEND files "${source}")
        else()
            list(APPEND files "${source_dir}/${source}")
        endif()
    endforeach()
    string(REPLACE ";" "|" files "${files}")
    add_custom_target(${target}_no_widgets
        COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src"
            "-DWIDGETS_DIR=${NO_WIDGETS_HEADER_DIR}" -P ${NO_WIDGETS_SCRIPT}
        COMMENT "Checking that ${target} includes no widget header"
        VERBATIM)
    add_dependencies(${target} ${target}_no_widgets)
endfunction()
