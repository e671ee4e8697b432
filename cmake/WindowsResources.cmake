# The Windows programs' icon and version resource: the .ico is drawn from the
# project's SVG at build time (rsvg-convert, icotool), the version comes from
# project(). Debian packages: librsvg2-bin, icoutils.

enable_language(RC)

find_program(CORVELLA_RSVG_CONVERT rsvg-convert)
find_program(CORVELLA_ICOTOOL icotool)
if(NOT CORVELLA_RSVG_CONVERT OR NOT CORVELLA_ICOTOOL)
    message(FATAL_ERROR "The Windows icon needs rsvg-convert and icotool "
                        "(Debian packages librsvg2-bin and icoutils)")
endif()

set(CORVELLA_ICO ${PROJECT_BINARY_DIR}/windows/corvella.ico)
set(svg ${PROJECT_SOURCE_DIR}/data/icons/org.corvella.Corvella.svg)
set(pngs)
foreach(size 16 24 32 48 64 256)
    set(png ${PROJECT_BINARY_DIR}/windows/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CORVELLA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
        DEPENDS ${svg}
        VERBATIM)
    list(APPEND pngs ${png})
endforeach()
add_custom_command(OUTPUT ${CORVELLA_ICO}
    COMMAND ${CORVELLA_ICOTOOL} -c -o ${CORVELLA_ICO} ${pngs}
    DEPENDS ${pngs}
    VERBATIM)
add_custom_target(corvella_icon DEPENDS ${CORVELLA_ICO})

# A version of three parts has no tweak; the resource wants four numbers.
set(CORVELLA_VERSION_PATCH 0)
set(CORVELLA_VERSION_TWEAK 0)
if(PROJECT_VERSION_PATCH)
    set(CORVELLA_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
if(PROJECT_VERSION_TWEAK)
    set(CORVELLA_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()

# Gives target the icon and a version resource describing it.
function(corvella_windows_resources target description)
    set(CORVELLA_RC_NAME ${target})
    set(CORVELLA_RC_DESCRIPTION "${description}")
    set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${CORVELLA_ICO})
    target_sources(${target} PRIVATE ${rc})
    add_dependencies(${target} corvella_icon)
endfunction()

corvella_windows_resources(corvella "Corvella - configura modems GPRS")
corvella_windows_resources(corvella-bancada "Corvella - bancada de gravação")
corvella_windows_resources(corvella-cli "Corvella - linha de comando")
