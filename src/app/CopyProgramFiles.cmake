# Copies the program's own folders (templates, resources) beside the executable; a folder that
# does not exist yet is skipped. Called with -DSOURCE=<root> -DDESTINATION=<folder>.
foreach(dir templates resources)
    if(EXISTS "${SOURCE}/${dir}")
        file(COPY "${SOURCE}/${dir}" DESTINATION "${DESTINATION}")
    endif()
endforeach()
