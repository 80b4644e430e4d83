# Installs the build into a temporary prefix (and through DESTDIR), checks the installed
# files and runs the installed programs: --version, a search and the desktop program.
# cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DMAN=ON|OFF
#   -DMODULE_DIR=<module folder below the prefix, empty without the desktop program>
#   -P InstallTest.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(targets uniplurevo ansiplurevo)
if(MAN)
  list(APPEND targets man_uniplurevo man_ansiplurevo)
endif()
if(MODULE_DIR)
  list(APPEND targets uniplurevo-desktop ansiplurevo-desktop)
endif()
run(${CMAKE_COMMAND} --build ${BUILD} --target ${targets})

set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
set(expected
  bin/uniplurevo bin/ansiplurevo
  share/applications/uniplurevo.desktop share/applications/ansiplurevo.desktop
  share/icons/hicolor/scalable/apps/plurevo.svg
  share/metainfo/io.github.halvorn.Plurevo.metainfo.xml
  share/mime/packages/plurevo.xml
  share/bash-completion/completions/uniplurevo share/bash-completion/completions/ansiplurevo)
if(MAN)
  list(APPEND expected share/man/man1/uniplurevo.1 share/man/man1/ansiplurevo.1)
endif()
if(MODULE_DIR)
  list(APPEND expected ${MODULE_DIR}/uniplurevo-desktop.so ${MODULE_DIR}/ansiplurevo-desktop.so)
endif()
foreach(f ${expected})
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(MAN)
  file(READ ${prefix}/share/man/man1/uniplurevo.1 page)
  if(NOT page MATCHES "dry\\\\-run" OR NOT page MATCHES "undo journal")
    message(FATAL_ERROR "the man page lacks the options or the shared sections")
  endif()
endif()

# The installed programs run on their own, with a home of their own.
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/config)
set(ENV{XDG_CACHE_HOME} ${WORK}/home/cache)
set(ENV{XDG_DATA_HOME} ${WORK}/home/data)
foreach(program uniplurevo ansiplurevo)
  run(${prefix}/bin/${program} --version)
  if(NOT out MATCHES "^${program} [0-9]+\\.[0-9]+")
    message(FATAL_ERROR "${program} --version: ${out}")
  endif()
  file(WRITE ${WORK}/tree/a.txt "a needle\nno\nneedle needle\n")
  file(WRITE ${WORK}/tree/b.txt "nothing\n")
  run(${prefix}/bin/${program} --count --search needle ${WORK}/tree)
  if(NOT out STREQUAL "${WORK}/tree/a.txt:3\n")
    message(FATAL_ERROR "${program} --count: ${out}")
  endif()
  # The desktop program starts from the installed module: the script waits (at most a
  # minute) until the process maps it, then stops it with SIGTERM (status 143).
  if(MODULE_DIR)
    set(module ${prefix}/${MODULE_DIR}/${program}-desktop.so)
    execute_process(COMMAND sh -c [=[
      QT_QPA_PLATFORM=offscreen "$1" -HIDE 2>"$3" & pid=$!
      i=0
      until grep -qF "$2" /proc/$pid/maps 2>/dev/null; do
        kill -0 $pid 2>/dev/null || break
        i=$((i + 1)); [ $i -lt 600 ] || break
        sleep 0.1
      done
      grep -qF "$2" /proc/$pid/maps 2>/dev/null; mapped=$?
      kill -TERM $pid 2>/dev/null; wait $pid; status=$?
      [ $mapped = 0 ] || { echo "module not mapped, status $status"; cat "$3"; exit 1; }
      ]=] sh ${prefix}/bin/${program} ${module} ${WORK}/desktop.err
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${program}: the desktop program did not load ${module}\n${out}${err}")
    endif()
  endif()
endforeach()

# A staged install (DESTDIR) puts the same files below the folder.
set(ENV{DESTDIR} ${WORK}/stage)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix /usr)
unset(ENV{DESTDIR})
if(NOT EXISTS ${WORK}/stage/usr/bin/uniplurevo OR NOT EXISTS ${WORK}/stage/usr/share/mime/packages/plurevo.xml)
  message(FATAL_ERROR "DESTDIR install is incomplete")
endif()
if(MODULE_DIR AND NOT EXISTS ${WORK}/stage/usr/${MODULE_DIR}/uniplurevo-desktop.so)
  message(FATAL_ERROR "DESTDIR install lacks the desktop module")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  run(${APPSTREAMCLI} validate --no-net ${prefix}/share/metainfo/io.github.halvorn.Plurevo.metainfo.xml)
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  run(${DESKTOP_FILE_VALIDATE} ${prefix}/share/applications/uniplurevo.desktop
      ${prefix}/share/applications/ansiplurevo.desktop)
endif()
find_program(XMLLINT xmllint)
if(XMLLINT)
  run(${XMLLINT} --noout ${prefix}/share/mime/packages/plurevo.xml)
endif()
file(REMOVE_RECURSE ${WORK})
