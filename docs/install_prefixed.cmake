# Installs the files that name where the program and its papers are (the man
# page, the systemd units), filled in for the prefix this install is given:
# `cmake --install --prefix` decides it only now, after the build.
# Run from install(CODE) with DICTUMBOX_SOURCE_DIR, DICTUMBOX_BINARY_DIR and
# the relative DICTUMBOX_BINDIR, DICTUMBOX_EXAMPLESDIR and DICTUMBOX_MANDIR set.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(BINDIR "${prefix}/${DICTUMBOX_BINDIR}")
set(EXAMPLES "${prefix}/${DICTUMBOX_EXAMPLESDIR}")
set(made "${DICTUMBOX_BINARY_DIR}/prefixed")
file(REMOVE_RECURSE "${made}")

# Cron's own PATH, with the program's folder before it where it is another.
if(BINDIR STREQUAL "/usr/bin")
  set(CRONPATH "/usr/bin:/bin")
else()
  set(CRONPATH "${BINDIR}:/usr/bin:/bin")
endif()
foreach(page dictumbox dictumbox-check)
  configure_file("${DICTUMBOX_BINARY_DIR}/${page}.1.template" "${made}/${page}.1" @ONLY)
  # Compressed as Debian wants man pages, with no name or time in the header.
  execute_process(COMMAND gzip -9n "${made}/${page}.1" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the man page ${page}.1")
  endif()
  file(INSTALL DESTINATION "${prefix}/${DICTUMBOX_MANDIR}/man1" TYPE FILE
    FILES "${made}/${page}.1.gz")
endforeach()

# systemd splits a command line at blanks: a path with one is quoted.
set(PROGRAM "${BINDIR}/dictumbox")
if(PROGRAM MATCHES " ")
  set(PROGRAM "\"${PROGRAM}\"")
endif()
set(units "${DICTUMBOX_SOURCE_DIR}/examples/systemd")
configure_file("${units}/dictumbox.service.in" "${made}/system/dictumbox.service" @ONLY)
configure_file("${units}/dictumbox-user.service.in" "${made}/user/dictumbox.service" @ONLY)
configure_file("${units}/dictumbox@.service.in" "${made}/system/dictumbox@.service" @ONLY)
configure_file("${units}/dictumbox.timer" "${made}/system/dictumbox.timer" COPYONLY)
configure_file("${units}/dictumbox@.timer" "${made}/system/dictumbox@.timer" COPYONLY)
configure_file("${units}/dictumbox.timer" "${made}/user/dictumbox.timer" COPYONLY)
file(INSTALL DESTINATION "${EXAMPLES}/systemd" TYPE FILE
  FILES "${made}/system/dictumbox.service" "${made}/system/dictumbox.timer"
  "${made}/system/dictumbox@.service" "${made}/system/dictumbox@.timer")
file(INSTALL DESTINATION "${EXAMPLES}/systemd/user" TYPE FILE
  FILES "${made}/user/dictumbox.service" "${made}/user/dictumbox.timer")
