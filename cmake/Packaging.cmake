# Install rules and the Debian package: the programs, a manual page for each,
# the desktop menu entry, the icon, the AppStream metainfo and, as
# documentation, an opt-in udev rule for a bench.
#
#   cmake --build build/release && (cd build/release && cpack -G DEB)
#
# makes build/release/corvella_<version>_<architecture>.deb.

include(GNUInstallDirs)

# The one name the menu entry, the icon and the metainfo share.
set(CORVELLA_APP_ID org.corvella.Corvella)

set(CORVELLA_PACKAGE_MAINTAINER "Corvella developers <corvella@example.org>"
    CACHE STRING "Maintainer line of the Debian package: a name and an address")

# A program for users, and its manual pages (compressed, as Debian keeps
# them): in Portuguese, the program's language, from
# data/man/<program>.1.in, where man looks by default; in English, from
# data/man/en/<program>.1.in, under the en locale, which man picks for an
# English locale.
function(corvella_install_program program)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(NOT UNIX)
        return()
    endif()
    set(pages)
    foreach(locale_dir "" "en/")
        set(page ${PROJECT_BINARY_DIR}/man/${locale_dir}${program}.1)
        configure_file(${PROJECT_SOURCE_DIR}/data/man/${locale_dir}${program}.1.in ${page} @ONLY)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND gzip -9 -n -f -k ${page}
            DEPENDS ${page}
            VERBATIM)
        list(APPEND pages ${page}.gz)
        install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${locale_dir}man1)
    endforeach()
    add_custom_target(${program}-manpage ALL DEPENDS ${pages})
endfunction()

# Every program for users that this tree defines. corvella-cli may be defined
# after this file is read, so they are looked for once the whole top-level
# CMakeLists.txt has been read.
function(corvella_install_programs)
    set(programs)
    foreach(program corvella corvella-bancada corvella-demo corvella-modem-sim corvella-cli)
        if(TARGET ${program})
            corvella_install_program(${program})
            list(APPEND programs ${program})
        endif()
    endforeach()

    # Builds the package from this build tree, checks what it holds and runs
    # what it installs. A package of sanitizer-built programs is nothing
    # anyone would ship, so that build leaves it out.
    if(CORVELLA_BUILD_TESTS AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CORVELLA_SANITIZE)
        add_test(NAME tst_package
            COMMAND bash ${PROJECT_SOURCE_DIR}/tests/tst_package.sh
                    ${PROJECT_BINARY_DIR} ${CMAKE_CPACK_COMMAND} ${PROJECT_VERSION}
                    ${CORVELLA_APP_ID} $<TARGET_FILE:print_window_fonts> ${programs})
        set_tests_properties(tst_package PROPERTIES TIMEOUT 300)
    endif()
endfunction()
cmake_language(DEFER CALL corvella_install_programs)

if(UNIX AND NOT APPLE)
    # The bench's window has a menu entry of its own, under the same icon.
    install(FILES data/${CORVELLA_APP_ID}.desktop data/org.corvella.Bancada.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES data/icons/${CORVELLA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES data/${CORVELLA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # Documentation, not configuration: a bench copies it to /etc/udev/rules.d
    # only when ModemManager or an FTDI adapter's latency gets in the way.
    install(FILES data/udev/60-corvella-bancada.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/udev)
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's links lead into docs/, installed beside it.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
    FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvella)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvella")
set(CPACK_PACKAGE_CONTACT "${CORVELLA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure a GPRS modem on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvella reads the settings of a GPRS modem attached through a serial port, \
lets the operator edit them, writes them back or restores the factory settings.\n\
corvella-bancada is the provisioning bench for a line operator, one tile per \
slot; corvella-cli does the same from the command line, for many modems at once; \
corvella-demo runs the window with a simulated modem, and \
corvella-modem-sim serves simulated modems on pseudo-terminals.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The libraries the programs link come from dpkg-shlibdeps. Added by hand:
# the fonts the window names (Liberation Sans for the controls and the log
# strip, DejaVu Sans Mono for the command log), Qt's SVG plugins that draw the
# window's icon, and Qt's platform plugins that put a window on the screen
# (Qt's GUI library only recommends them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2, libqt6svg6, qt6-qpa-plugins")
# A bench that forwards its trail to a PostgreSQL server loads Qt's
# PostgreSQL driver (or its ODBC driver and PostgreSQL's ODBC driver) as
# plugins: recommended, since a bench without a server needs none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, odbc-postgresql")

include(CPack)
