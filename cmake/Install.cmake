# What `cmake --install` puts where, and the Debian packages CPack makes of
# it: one per program. The program's resources ("Data", "Shaders",
# "ServerRecipes") go to share/tarvo, where it finds them from bin/ (an
# unpacked package runs as the build folder does); the data server needs
# none. Packages are made for the prefix /usr:
#   cmake -S . -B build/release -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build/release
#   cpack --config build/release/CPackConfig.cmake -B build/release/packages
include(GNUInstallDirs)

install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(DIRECTORY ${TARVO_DATA_OUT} ${TARVO_SHADERS_OUT} ${CMAKE_BINARY_DIR}/ServerRecipes
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/Data/Icons/tvo_icon_48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME tarvo.png COMPONENT program)

install(TARGETS tarvo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# The web pages' own script and style; the browser libraries they may use
# come from Debian's packages (/usr/share/javascript), never from here.
install(DIRECTORY ${CMAKE_BINARY_DIR}/web DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo COMPONENT server)
# The unit names the server where this install puts it: the prefix of the
# install (`cmake --install ... --prefix DIR`, or the package's /usr), not
# the one the build was configured with.
install(CODE "
  set(TARVO_SERVER_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarvo-server\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/tarvo-server.service.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/tarvo-server.service\" @ONLY)"
        COMPONENT server)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarvo-server.service
        DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo-server.sysusers
        DESTINATION lib/sysusers.d RENAME tarvo-server.conf COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvo")
set(CPACK_PACKAGE_CONTACT "Tarvo developers <tarvo-dev@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Each package depends on the libraries its program links, as dpkg-shlibdeps
# finds them, and on what it loads by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tarvo)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "Interactive analysis of large tables\n Column-stored dataframes, worksheets with formulas, charts and dashboards,\n drawn with Vulkan, and a client for the tarvo-server data server.")
# The Vulkan loader and a driver are opened at run time, not linked.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libvulkan1, mesa-vulkan-drivers | vulkan-icd")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tarvo-server)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "Data server of Tarvo\n Keeps uploaded tables, dashboards and accounts in SQLite or PostgreSQL and\n answers the Tarvo program over websockets; headless, with a systemd unit.")
# The published dashboards' pages draw their charts and maps with Debian's
# browser libraries, which the server serves from where the packages put them.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libjs-chart.js, libjs-leaflet")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
