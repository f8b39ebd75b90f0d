# Copies the program's own files (report templates, sounds, pictures) into the folder beside the
# executable, where the program looks for them. Called with -DSOURCE=<root> -DDESTINATION=<folder>.
foreach(dir templates resources)
    file(GLOB files "${SOURCE}/${dir}/*")
    list(FILTER files EXCLUDE REGEX "/\\.gitkeep$")
    if(files)
        file(COPY ${files} DESTINATION "${DESTINATION}")
    endif()
endforeach()
