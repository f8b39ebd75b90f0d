# require_no_widgets(target): the target's sources may not include a widget header, directly or
# through another header. Its include path starts with a folder whose stand-ins for the widget
# modules' global headers (which every header of those modules includes) stop the compilation.
set(NO_WIDGETS_DIR ${CMAKE_BINARY_DIR}/no-widgets)
foreach(header
        QtWidgets/qtwidgetsglobal.h QtWidgets/qtwidgetsexports.h
        QtCharts/qchartglobal.h
        QtPrintSupport/qtprintsupportglobal.h
        QtMultimediaWidgets/qtmultimediawidgetsexports.h
        QtOpenGLWidgets/qtopenglwidgetsglobal.h)
    file(CONFIGURE OUTPUT ${NO_WIDGETS_DIR}/${header} CONTENT
        "#error \"a widget header (${header}) is included in a library that must build without widgets\"\n")
endforeach()

function(require_no_widgets target)
    target_include_directories(${target} BEFORE PRIVATE ${NO_WIDGETS_DIR})
endfunction()

# A test that the guard holds: a probe that has the widget modules on its include path and includes
# a widget header must fail to build with the guard's message.
function(add_no_widgets_guard_test)
    file(CONFIGURE OUTPUT ${NO_WIDGETS_DIR}/probe/probe.cpp CONTENT "#include <QWidget>\n")
    add_library(no_widgets_probe OBJECT EXCLUDE_FROM_ALL ${NO_WIDGETS_DIR}/probe/probe.cpp)
    set_target_properties(no_widgets_probe PROPERTIES AUTOMOC OFF)
    target_link_libraries(no_widgets_probe PRIVATE Qt6::Widgets)
    require_no_widgets(no_widgets_probe)
    add_test(NAME no_widgets_guard
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target no_widgets_probe)
    set_tests_properties(no_widgets_guard PROPERTIES
        PASS_REGULAR_EXPRESSION "in a library that must build without widgets")
endfunction()

# The link closure of a target: every library it links, directly or through another, as named.
function(_link_closure target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(NOT TARGET ${current})
            continue()
        endif()
        # What an alias stands for, what the target links and what it passes on to its users.
        set(properties ALIASED_TARGET INTERFACE_LINK_LIBRARIES)
        get_target_property(type ${current} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND properties LINK_LIBRARIES)
        endif()
        set(links "")
        foreach(property IN LISTS properties)
            get_target_property(named ${current} ${property})
            if(named)
                list(APPEND links ${named})
            endif()
        endforeach()
        foreach(link IN LISTS links)
            # $<LINK_ONLY:x> and the like: the library named inside.
            string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
            if(link MATCHES "^\\$<")
                continue()
            endif()
            list(APPEND queue ${link})
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_targets_under dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _targets_under(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# check_no_widgets_linked(): run once every target is defined. The rules libraries (every *_core,
# and devices) may not link Qt Widgets, directly or through another library: the configure fails
# naming the library and what it links.
function(check_no_widgets_linked)
    _targets_under(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        if(NOT target MATCHES "_core$" AND NOT target STREQUAL "devices")
            continue()
        endif()
        _link_closure(${target} closure)
        foreach(widgets Qt6::Widgets Qt::Widgets)
            if(widgets IN_LIST closure)
                message(FATAL_ERROR "${target} links Qt Widgets (${widgets}); its link closure: ${closure}\n"
                                    "A rules library builds without widgets: link platform_core, not platform.")
            endif()
        endforeach()
    endforeach()
endfunction()

# A test that the link check holds: a probe project whose rules library links Qt Widgets through
# another library must fail to configure with the check's message.
function(add_no_widgets_link_guard_test)
    set(probe ${NO_WIDGETS_DIR}/link-probe)
    file(CONFIGURE OUTPUT ${probe}/CMakeLists.txt @ONLY CONTENT [[
cmake_minimum_required(VERSION 3.25)
project(NoWidgetsLinkProbe LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
include(@CMAKE_CURRENT_FUNCTION_LIST_DIR@/NoWidgets.cmake)
add_library(windows INTERFACE)
target_link_libraries(windows INTERFACE Qt6::Widgets)
add_library(probe_core INTERFACE)
target_link_libraries(probe_core INTERFACE windows)
check_no_widgets_linked()
]])
    add_test(NAME no_widgets_link_guard
        COMMAND ${CMAKE_COMMAND} -S ${probe} -B ${probe}/build -DQt6_DIR=${Qt6_DIR})
    set_tests_properties(no_widgets_link_guard PROPERTIES
        PASS_REGULAR_EXPRESSION "probe_core links Qt Widgets")
endfunction()
