# The Debian package (cpack -G DEB, see scripts/package): the bundle under lib/vantorel/ (the host
# next to "data", its libraries in lib/), the launcher bin/vantorel, the desktop entry, the icon in
# the hicolor theme and the AppStream metadata. Dependencies come from dpkg-shlibdeps, plus the QML
# modules that the application loads at run time.
include(GNUInstallDirs)

set(VANTOREL_PACKAGE_VERSION_TEXT "${PROJECT_VERSION}+${VANTOREL_BUILD_NUMBER}")
# "1.0.5+13" is already a Debian version that dpkg orders as the releases are ordered (numbers in
# each part compared as numbers): the package version is the version text itself, with no Debian
# revision (the package is made here, not by a distribution).
if(NOT VANTOREL_PACKAGE_VERSION_TEXT MATCHES "^[0-9]+(\\.[0-9]+)*\\+[0-9]+$")
    message(FATAL_ERROR "The version ${VANTOREL_PACKAGE_VERSION_TEXT} does not map to a Debian version")
endif()
set(VANTOREL_DEB_VERSION "${VANTOREL_PACKAGE_VERSION_TEXT}")

set(packaging_src ${PROJECT_SOURCE_DIR}/linux/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
# Not CMAKE_INSTALL_LIBDIR: the program's own folder is not a multiarch library folder, and the
# launcher's relative link needs it directly under the prefix.
set(program_dir lib/vantorel)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vantorel)

string(TIMESTAMP VANTOREL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VANTOREL_RELEASE_YEAR "%Y" UTC)
string(TIMESTAMP VANTOREL_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VANTOREL_VERSION_TEXT "${VANTOREL_PACKAGE_VERSION_TEXT}")
configure_file(${packaging_src}/app.desktop.in ${packaging_out}/${VANTOREL_DESKTOP_ID}.desktop @ONLY)
configure_file(${packaging_src}/app.metainfo.xml.in ${packaging_out}/${VANTOREL_DESKTOP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_src}/copyright.in ${packaging_out}/copyright @ONLY)
configure_file(${packaging_src}/changelog.in ${packaging_out}/changelog @ONLY)
# Debian keeps changelogs compressed at the highest level, without a name or time stamp.
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
    COMMAND gzip -9nc ${packaging_out}/changelog > ${packaging_out}/changelog.gz
    DEPENDS ${packaging_out}/changelog VERBATIM)
add_custom_target(vantorel_packaging_files ALL DEPENDS ${packaging_out}/changelog.gz)
# The launcher: a relative link to the host, so the installed program starts from its own folder.
file(CREATE_LINK ../${program_dir}/vantorel ${packaging_out}/vantorel SYMBOLIC)

# Folders 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Shared libraries are not programs: 0644, as Debian keeps them.
set(library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS vantorel RUNTIME DESTINATION ${program_dir})
install(TARGETS vantorel_engine vantorel_plugin_firebase_firestore vantorel_plugin_firebase_auth
                vantorel_plugin_firebase_core vantorel_plugin_screen_info vantorel_plugin_tray
                vantorel_plugin_url_opener vantorel_plugin_window_control
        LIBRARY DESTINATION ${program_dir}/lib NAMELINK_SKIP PERMISSIONS ${library_permissions})
install(TARGETS app LIBRARY DESTINATION ${program_dir}/data PERMISSIONS ${library_permissions})
install(FILES ${VANTOREL_BUNDLE_DATA_DIR}/build_settings.json DESTINATION ${program_dir}/data)
install(DIRECTORY ${VANTOREL_BUNDLE_DATA_DIR}/assets DESTINATION ${program_dir}/data)
install(FILES ${packaging_out}/vantorel DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_out}/${VANTOREL_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_out}/${VANTOREL_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 256)
    install(FILES ${packaging_src}/icons/${size}x${size}/${VANTOREL_DESKTOP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${packaging_src}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME vantorel)

# cpack packs what is built (scripts/package builds first): it does not build every target,
# tests and benchmarks included, before it installs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "${VANTOREL_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${VANTOREL_COMPANY} <${VANTOREL_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alerts when followed video channels go live")
set(CPACK_PACKAGE_DESCRIPTION
    "${VANTOREL_PRODUCT} tells its user when followed video channels go live,
schedule a live stream or post a new video, with a desktop notification for
each alert. It shows the live dashboard, the channel catalogue, each channel's
live-time pattern and the recent alerts, and keeps running in the notification
area when its window is closed.")
set(CPACK_PACKAGE_VERSION "${VANTOREL_DEB_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${VANTOREL_DEB_VERSION}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTOREL_PRODUCT_WATCH_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host and the plug-ins find the bundle's own libraries through their run path ($ORIGIN/lib,
# $ORIGIN); dpkg-shlibdeps is told where they are, and needs no package for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VANTOREL_BUNDLE_LIB_DIR})
# Loaded at run time (the QML modules by the QML engine, libcrypto by the update checker), so no
# binary names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libssl3, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtquick-window, libqt6svg6")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
