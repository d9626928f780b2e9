# What `cmake --install` puts where, and the Debian packages CPack makes of
# it: one per program. The program's resources ("Data", "Shaders",
# "ServerRecipes") go to share/tarvo, where it finds them from bin/ (an
# unpacked package runs as the build folder does); the data server needs
# none. Packages are made for the prefix /usr:
#   cmake -S . -B build/release -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build/release
#   cpack --config build/release/CPackConfig.cmake -B build/release/packages
include(GNUInstallDirs)

install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The fonts are Debian's (the package depends on their packages): a Fonts
# folder an older build left in Data is not taken along.
install(DIRECTORY ${TARVO_DATA_OUT} ${TARVO_SHADERS_OUT} ${CMAKE_BINARY_DIR}/ServerRecipes
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo COMPONENT program
        PATTERN Fonts EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/Data/Icons/tvo_icon_48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME tarvo.png COMPONENT program)

install(TARGETS tarvo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# The web pages' own script and style; the browser libraries they may use
# come from Debian's packages (/usr/share/javascript), never from here.
install(DIRECTORY ${CMAKE_BINARY_DIR}/web DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo COMPONENT server)
# The units name the server where this install puts it: the prefix of the
# install (`cmake --install ... --prefix DIR`, or the package's /usr), not
# the one the build was configured with. One server (tarvo-server.service,
# on /var/lib/tarvo-server) and a template for several on one computer
# (tarvo-server@NAME.service, on /var/lib/tarvo-server-NAME), both with the
# one sandbox of packaging/tarvo-server.sandbox.
install(CODE "
  set(TARVO_SERVER_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarvo-server\")
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/tarvo-server.sandbox\" TARVO_SERVER_SANDBOX)
  foreach(unit tarvo-server tarvo-server@)
    configure_file(\"${PROJECT_SOURCE_DIR}/packaging/\${unit}.service.in\"
                   \"${CMAKE_BINARY_DIR}/packaging/\${unit}.service\" @ONLY)
  endforeach()"
        COMPONENT server)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarvo-server.service ${CMAKE_BINARY_DIR}/packaging/tarvo-server@.service
        DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo-server.sysusers
        DESTINATION lib/sysusers.d RENAME tarvo-server.conf COMPONENT server)
# A team's nginx in front of several servers on one database, as an example
# to copy into nginx's sites (the balancer test runs this very file).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo-server.nginx.conf
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvo-server/examples RENAME nginx.conf COMPONENT server)
# The bounds a team's PostgreSQL puts on each of its processes, as examples
# to copy: the address space of every backend (a drop-in for Debian's
# postgresql@.service) and its temporary files (a postgresql.conf snippet).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/postgresql-limits.conf
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvo-server/examples COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/postgresql-tarvo.conf
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvo-server/examples COMPONENT server)
# An instance's settings, for tarvo-server@.service.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo-server-instance.conf
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvo-server/examples COMPONENT server)

# What Debian asks of every package: its copyright file and changelog in
# share/doc/PACKAGE, and a manual page per program, made by help2man from
# the program's --help and --version (it runs the built program, which needs
# no display for them), with the FILES, ENVIRONMENT and SEE ALSO sections of
# packaging/PACKAGE.h2m. The maintainer is a setting; by default the
# DEBFULLNAME and DEBEMAIL of the environment, as Debian's own tools take
# them, else an address in the reserved domain ".invalid" that says no one
# answers there.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(maintainer_default "Tarvo developers <$ENV{DEBEMAIL}>")
  endif()
else()
  set(maintainer_default "Tarvo developers <tarvo-dev@tarvo.invalid>")
endif()
set(TARVO_PACKAGE_MAINTAINER "${maintainer_default}" CACHE STRING
    "The packages' maintainer, \"Name <address>\" (Maintainer field and changelog)")
find_program(TARVO_HELP2MAN help2man)
find_program(TARVO_GZIP gzip)
if(NOT TARVO_HELP2MAN)
  message(STATUS "help2man not found: the installs carry no manual pages (scripts/setup.sh installs it)")
endif()
# The changelog's one entry is dated by the build number (YYYYMMDD).
file(STRINGS ${PROJECT_SOURCE_DIR}/core/basics/Version.h build_line REGEX "^#define TARVO_BUILD_NUMBER ")
string(REGEX REPLACE "^#define TARVO_BUILD_NUMBER ([0-9]+).*" "\\1" TARVO_BUILD_NUMBER "${build_line}")
string(REGEX REPLACE "^([0-9][0-9][0-9][0-9])([0-9][0-9])([0-9][0-9])$" "\\1-\\2-\\3" build_day ${TARVO_BUILD_NUMBER})
execute_process(COMMAND date -u -R -d "${build_day} 12:00:00"
                OUTPUT_VARIABLE TARVO_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(TARVO_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR} (${TARVO_BUILD_NUMBER})")
# Each package is named after its program.
foreach(component program server)
  if(component STREQUAL program)
    set(TARVO_PACKAGE tarvo)
    set(manual_name "interactive analysis of large tables")
  else()
    set(TARVO_PACKAGE tarvo-server)
    set(manual_name "data server of the Tarvo table analysis program")
  endif()
  set(doc ${CMAKE_BINARY_DIR}/packaging/${TARVO_PACKAGE})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc}/changelog @ONLY)
  install(CODE "execute_process(COMMAND \"${TARVO_GZIP}\" -9nf \"${doc}/changelog\" -c
                                 OUTPUT_FILE \"${doc}/changelog.gz\")" COMPONENT ${component})
  # The program's guide (doc/PACKAGE.md), compressed as Debian keeps its
  # documents, beside the changelog; the manual page points to it.
  install(CODE "execute_process(COMMAND \"${TARVO_GZIP}\" -9n -c \"${PROJECT_SOURCE_DIR}/doc/${TARVO_PACKAGE}.md\"
                                 OUTPUT_FILE \"${doc}/guide.md.gz\")" COMPONENT ${component})
  if(TARVO_HELP2MAN)
    install(CODE "
      execute_process(COMMAND \"${TARVO_HELP2MAN}\" --no-info --no-discard-stderr --name \"${manual_name}\"
                              --include \"${PROJECT_SOURCE_DIR}/packaging/${TARVO_PACKAGE}.h2m\"
                              --section 1 \"$<TARGET_FILE:${TARVO_PACKAGE}>\"
                      OUTPUT_FILE \"${doc}/${TARVO_PACKAGE}.1\" RESULT_VARIABLE made)
      if(NOT made EQUAL 0)
        message(FATAL_ERROR \"help2man could not make the manual page of ${TARVO_PACKAGE}\")
      endif()
      execute_process(COMMAND \"${TARVO_GZIP}\" -9nf \"${doc}/${TARVO_PACKAGE}.1\")"
      COMPONENT ${component})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc}/changelog.gz ${doc}/guide.md.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARVO_PACKAGE} COMPONENT ${component})
  if(TARVO_HELP2MAN)
    install(FILES ${doc}/${TARVO_PACKAGE}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvo")
set(CPACK_PACKAGE_CONTACT "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVO_PACKAGE_MAINTAINER}")
# The programs go stripped; the build folder keeps them whole.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Each package depends on the libraries its program links, as dpkg-shlibdeps
# finds them, and on what it loads by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tarvo)
# A synopsis, then the long description; CPack puts the space before each
# of its lines.
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "interactive analysis of large tables
Tarvo is a desktop program for analysing large tables: column-stored
dataframes, worksheets with formulas, a step language for dataframes,
charts, maps and dashboards, drawn with Vulkan. It signs in to the
tarvo-server data server to share tables and publish dashboards.")
# The Vulkan loader and a driver are opened at run time, not linked; the
# fonts are read where Debian's font packages put them.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
    "libvulkan1, mesa-vulkan-drivers | vulkan-icd, fonts-open-sans, fonts-inconsolata")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tarvo-server)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "data server of the Tarvo table analysis program
tarvo-server keeps the tables, dashboards and accounts that Tarvo programs
upload, in SQLite files or a PostgreSQL database, and answers the programs
over websockets. It serves published dashboards as web pages. It needs no
display and comes with systemd units, neither enabled nor started on
install: one server, and a template for several on one computer behind
nginx.")
# The published dashboards' pages draw their charts and maps with Debian's
# browser libraries, which the server serves from where the packages put them;
# it places word clouds measuring Debian's Open Sans.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libjs-chart.js, libjs-leaflet, fonts-open-sans")
# A team's set-up puts nginx in front of several servers (the example in
# /usr/share/doc/tarvo-server/examples), on a PostgreSQL database.
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "nginx, postgresql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
