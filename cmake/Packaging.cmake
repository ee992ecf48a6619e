# What a user installs: on Linux the Debian package (the Qt app, the filter,
# the desktop entry, its icons in every size a desktop asks for, manual
# pages and the Debian documents), on Windows a zip of the two programs and
# a README. scripts/package.sh builds both. The version is the project's.
set(CPACK_PACKAGE_NAME morwick)
set(CPACK_PACKAGE_VENDOR "Morwick maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repairs parameterised SQL calls captured from driver logs")
set(MORWICK_MAINTAINER "Morwick maintainers <maintainers@morwick.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(_pkg "${PROJECT_SOURCE_DIR}/cmake/packaging")

if(WIN32)
  # The two programs and the README side by side, as a user unpacks and
  # runs them; a component of its own, so that the plain install rules
  # (bin/) stay as they are.
  set(_readme "${CMAKE_CURRENT_BINARY_DIR}/README.txt")
  configure_file("${_pkg}/windows-README.txt.in" "${_readme}" @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS morwick morwick-fix RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES "${_readme}" DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows_zip)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGE_FILE_NAME "morwick-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
  string(TOLOWER "${CPACK_PACKAGE_FILE_NAME}" CPACK_PACKAGE_FILE_NAME)
  set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
  # One folder named like the zip, as a user expects to unpack it.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(MORWICK_BUILD_QT)
  include(GNUInstallDirs)
  set(_gen "${CMAKE_CURRENT_BINARY_DIR}/packaging")
  file(MAKE_DIRECTORY "${_gen}")

  install(FILES "${PROJECT_SOURCE_DIR}/app/qt/morwick.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/hicolor/${size}/morwick.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  # The filter's page is made from its own --help, so it says what the
  # program does even when the options change.
  if(NOT CMAKE_CROSSCOMPILING)
    set(_fix_page "${_gen}/morwick-fix.1.gz")
    add_custom_command(OUTPUT "${_fix_page}"
      COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:morwick-fix>" -DNAME=morwick-fix
              "-DSUMMARY=repair a captured parameterised SQL call" "-DTAIL=${_pkg}/morwick-fix.1.tail"
              "-DOUT=${_fix_page}" -P "${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake"
      DEPENDS morwick-fix "${_pkg}/morwick-fix.1.tail" "${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake"
      COMMENT "Writing the manual page of morwick-fix"
      VERBATIM)
    set(_app_page "${_gen}/morwick.1.gz")
    add_custom_command(OUTPUT "${_app_page}"
      COMMAND gzip -9nc "${_pkg}/morwick.1" > "${_app_page}"
      DEPENDS "${_pkg}/morwick.1"
      VERBATIM)
    add_custom_target(morwick_man_pages ALL DEPENDS "${_fix_page}" "${_app_page}")
    install(FILES "${_fix_page}" "${_app_page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  # Debian wants a copyright file and, for a package that is its own
  # upstream, a changelog in its own format, compressed.
  set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  string(TIMESTAMP _today "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${_gen}/changelog"
    "morwick (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- ${MORWICK_MAINTAINER}  ${_today}\n")
  add_custom_command(OUTPUT "${_gen}/changelog.gz"
    COMMAND gzip -9nc "${_gen}/changelog" > "${_gen}/changelog.gz"
    DEPENDS "${_gen}/changelog"
    VERBATIM)
  add_custom_target(morwick_changelog ALL DEPENDS "${_gen}/changelog.gz")
  install(FILES "${_pkg}/copyright" "${_gen}/changelog.gz" DESTINATION ${_doc})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORWICK_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The app loads Qt's platform plugin at run time, which no library
  # dependency names.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # CPack puts the summary above this as the description's first line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Morwick turns a parameterised call copied from a database driver's log or a
server trace (the statement in an N'...' literal followed by its parameter
values) into a plain statement that runs in a query tool and reads well: it
puts each value in place of its placeholder, collapses doubled quotes and
starts the main clauses on new lines.
.
The package holds the desktop app, which repairs the text on the clipboard,
and morwick-fix, a filter that does the same repair on a file or on
standard input, for scripts and editors.")
  # Control files with the modes Debian's tools give them.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
