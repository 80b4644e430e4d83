# Installing both programs like any desktop program (programs and their desktop modules,
# desktop entries, icon,
# AppStream metainfo, MIME type of the project files, man pages, bash completion) and
# the Debian package of them (make package).
include(GNUInstallDirs)

set(PLUREVO_PROGRAMS uniplurevo ansiplurevo)
set(PLUREVO_DATA ${CMAKE_SOURCE_DIR}/data)

install(TARGETS ${PLUREVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop programs' modules, where the programs look for them (see CMakeLists.txt).
if(PLUREVO_GUI)
  install(TARGETS uniplurevo-desktop ansiplurevo-desktop
    LIBRARY DESTINATION ${PLUREVO_MODULE_INSTALL_DIR})
endif()
install(FILES ${PLUREVO_DATA}/uniplurevo.desktop ${PLUREVO_DATA}/ansiplurevo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PLUREVO_DATA}/plurevo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PLUREVO_DATA}/io.github.halvorn.Plurevo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PLUREVO_DATA}/plurevo-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME plurevo.xml)
foreach(program ${PLUREVO_PROGRAMS})
  # bash-completion loads a command's completion from a file named after it.
  install(FILES ${PLUREVO_DATA}/plurevo.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# Man pages, made at build time from each program's --help and --version (one source:
# the usage text of the command line) plus the shared sections of plurevo.h2m.
find_program(PLUREVO_HELP2MAN help2man)
if(PLUREVO_HELP2MAN)
  foreach(program ${PLUREVO_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${PLUREVO_HELP2MAN} --no-info --section=1
        "--name=search text across many files and replace it"
        --include=${PLUREVO_DATA}/plurevo.h2m --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${PLUREVO_DATA}/plurevo.h2m
      COMMENT "Making the man page of ${program}" VERBATIM)
    add_custom_target(man_${program} ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man not found: no man pages")
endif()

set(CPACK_PACKAGE_NAME plurevo)
set(CPACK_PACKAGE_VENDOR Halvorn)
set(CPACK_PACKAGE_CONTACT "Halvorn <plurevo@halvorn.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search text across many files and replace it")
set(CPACK_PACKAGE_DESCRIPTION
  "Plurevo searches text across many files at once and replaces it, in a desktop window\n\
or headless from the command line. uniplurevo holds text as Unicode, ansiplurevo as\n\
8-bit code-page text.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link are found by dpkg-shlibdeps; Qt's platform plugins
# and Vectorscan are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libvectorscan5")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "poppler-utils, libreoffice-writer-nogui, libreoffice-calc-nogui")
include(CPack)

# Installs into a temporary folder and runs the installed program (label "install").
if(PLUREVO_TESTS)
  add_test(NAME install.prefix
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
      -DWORK=${CMAKE_BINARY_DIR}/install-test -DMAN=$<IF:$<BOOL:${PLUREVO_HELP2MAN}>,ON,OFF>
      "-DMODULE_DIR=$<$<BOOL:${PLUREVO_GUI}>:${PLUREVO_MODULE_INSTALL_DIR}>"
      -P ${CMAKE_SOURCE_DIR}/tests/install/InstallTest.cmake)
  set_tests_properties(install.prefix PROPERTIES LABELS install)
endif()
