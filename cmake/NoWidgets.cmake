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
