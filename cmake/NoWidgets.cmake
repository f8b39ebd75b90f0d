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
