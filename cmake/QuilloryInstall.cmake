# Installation and packaging: `cmake --install build --prefix /usr/local`
# puts the programs in bin/, their data in share/quillory/ (the program looks
# there when its own folder holds no "database/": see AppPaths::DataDir), the
# desktop entry, icon and MIME type where desktops look for them; `cpack -G
# DEB` in the build folder makes a Debian package of the same tree.
include(GNUInstallDirs)

set(QUILLORY_PROGRAMS)
foreach(target quillory udb_tool quillory-cli)
  if(TARGET ${target})
    list(APPEND QUILLORY_PROGRAMS ${target})
  endif()
endforeach()
install(TARGETS ${QUILLORY_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quillory)

# Data: the template databases made at build time, the help documents when
# there are any. Dictionaries are the system's hunspell / mythes ones.
set(QUILLORY_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quillory)
install(FILES ${CMAKE_BINARY_DIR}/bin/database/master.qyd ${CMAKE_BINARY_DIR}/bin/database/quillory.qyd
        DESTINATION ${QUILLORY_DATA_DIR}/database
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        COMPONENT quillory)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/help)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/help/ DESTINATION ${QUILLORY_DATA_DIR}/help COMPONENT quillory)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillory.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT quillory)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillory.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT quillory)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillory-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quillory.xml COMPONENT quillory)

# --- CPack: a .deb -----------------------------------------------------------
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VENDOR "Quillory")
set(CPACK_PACKAGE_CONTACT "Quillory developers <quillory@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal journal, planner and goals in one private file")
# One string: separate arguments would become a CMake list (";" in the control file).
set(CPACK_PACKAGE_DESCRIPTION "Quillory keeps a dated rich-text journal with topics and collections, a planner \
with appointments, recurring series, reminders and tasks, and goals, all in one \
encrypted file of its own embedded database. Includes the quillory-cli and udb \
command-line tools.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt, ICU, OpenSSL, libsodium,
# hunspell, ...) are found by dpkg-shlibdeps; the Qt plugins they load at run
# time (platform, SVG icons) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us, mythes-en-us, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
