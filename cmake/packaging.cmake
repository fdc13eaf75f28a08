# Deployment: the portable folder for players (target "dist") and the Debian package (target
# "deb"; CPack's own "package" target builds the same package after the whole build).

# The nine skin images, which the launcher reads from its working folder.
set(VELK_SKIN_FILES)
foreach(name IN ITEMS bg close mini btcharge btweb btbbs btservice btnormal btpress)
  # Each with its double-density form for screens of display scale 2.
  list(APPEND VELK_SKIN_FILES ${CMAKE_SOURCE_DIR}/artwork/${name}.png
       ${CMAKE_SOURCE_DIR}/artwork/${name}@2x.png)
endforeach()
set(VELK_ICON_FILES ${CMAKE_SOURCE_DIR}/artwork/icon-large.png
                    ${CMAKE_SOURCE_DIR}/artwork/icon-small.png)

# The portable folder, packed as a tar.gz with the built-in hosts in its deployment file. The
# hosts are also written to a file that changes only when they do, so that changing one packs
# the folder again.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/dist-hosts.txt
     CONTENT "${VELK_HOME_HOST} ${VELK_PAYMENT_HOST} ${VELK_LOGIN_HOST} ${VELK_GAME_HOST}\n")
set(VELK_BUNDLE_FILE
    ${CMAKE_BINARY_DIR}/dist/velk-launcher-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
add_custom_command(OUTPUT ${VELK_BUNDLE_FILE}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-dist.sh
          --launcher $<TARGET_FILE:velk-launcher>
          --engine-module $<TARGET_FILE:engine_webkit_module>
          --web-process-extension $<TARGET_FILE:web_process_extension> --version ${PROJECT_VERSION}
          --output ${VELK_BUNDLE_FILE}
          --home ${VELK_HOME_HOST} --payment ${VELK_PAYMENT_HOST}
          --login ${VELK_LOGIN_HOST} --game ${VELK_GAME_HOST}
  DEPENDS velk-launcher engine_webkit_module web_process_extension ${CMAKE_SOURCE_DIR}/scripts/make-dist.sh
          ${CMAKE_SOURCE_DIR}/dist/bundle/start.sh ${CMAKE_SOURCE_DIR}/dist/bundle/README.txt
          ${CMAKE_SOURCE_DIR}/dist/bundle/deployment.ini.in
          ${CMAKE_SOURCE_DIR}/dist/game/README.txt ${VELK_SKIN_FILES} ${VELK_ICON_FILES}
          ${CMAKE_BINARY_DIR}/dist-hosts.txt
  COMMENT "Packing the portable launcher folder"
  VERBATIM)
add_custom_target(dist DEPENDS ${VELK_BUNDLE_FILE})
# Tests find the archive through this property, whatever its name.
set_target_properties(dist PROPERTIES VELK_OUTPUT ${VELK_BUNDLE_FILE})

# The installed layout, which the Debian package carries below /usr. The launcher lives in a
# folder of its own with its engine module, its artwork and an empty "game/", and a start script
# in bin/ runs it there, because it reads the artwork from its working folder. The engine cache,
# which cannot be written there, goes to the user's cache folder.
set(VELK_APP_FOLDER lib/velk-launcher)
install(TARGETS velk-launcher RUNTIME DESTINATION ${VELK_APP_FOLDER} COMPONENT launcher)
install(TARGETS engine_webkit_module LIBRARY DESTINATION ${VELK_APP_FOLDER} COMPONENT launcher)
install(TARGETS web_process_extension LIBRARY DESTINATION ${VELK_APP_FOLDER}/web-process
        COMPONENT launcher)
install(FILES ${VELK_SKIN_FILES} DESTINATION ${VELK_APP_FOLDER} COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/dist/game/README.txt
        DESTINATION ${VELK_APP_FOLDER}/game COMPONENT launcher)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.sh
        DESTINATION bin RENAME velk-launcher COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.desktop
        DESTINATION share/applications COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/artwork/icon-large.png
        DESTINATION share/icons/hicolor/48x48/apps RENAME velk-launcher.png COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/dist/package/com.example.velkaran.metainfo.xml
        DESTINATION share/metainfo COMPONENT launcher)

# The Debian package. Its dependencies are the runtime libraries that dpkg-shlibdeps finds for
# the executable and the engine module (WebKit's are the module's), never the -dev packages that
# the build uses.
set(VELK_PACKAGE_MAINTAINER "Velkaran launcher developers <launcher@example.com>"
    CACHE STRING "Maintainer field of the Debian package")
find_program(VELK_DPKG dpkg)
if(VELK_DPKG)
  execute_process(COMMAND ${VELK_DPKG} --print-architecture
                  OUTPUT_VARIABLE VELK_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(VELK_DEB_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(VELK_DEB_FILE_NAME velk-launcher_${PROJECT_VERSION}_${VELK_DEB_ARCHITECTURE}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velk-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velkaran launcher developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the online game Velkaran")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The launcher shows the publisher's login page in a skinned window and, once the player\n\
has logged in, starts the game client installed in /usr/lib/velk-launcher/game.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME ${VELK_DEB_FILE_NAME})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELK_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The About box and the publisher's pages are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
include(CPack)

# The package from the build's own install rules. CPack on its own first runs the install step's
# build of every target, tests included; a test that needs the package cannot wait for that, so
# this target stages just the launcher's install component and lets CPack pack the staged tree
# (pack-deb.cmake), with the dependencies found for the staged executable and engine module.
# (CPack's own "package" target finds the same dependencies, but it also adds ldconfig
# maintainer scripts because of the module below /usr/lib, which this package does without.)
set(VELK_DEB_FILE ${CMAKE_BINARY_DIR}/dist/${VELK_DEB_FILE_NAME})
set(VELK_DEB_STAGE ${CMAKE_BINARY_DIR}/CMakeFiles/deb-stage)
add_custom_command(OUTPUT ${VELK_DEB_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELK_DEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${VELK_DEB_STAGE}
          ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix /usr --strip --component launcher
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${VELK_DEB_STAGE}
          -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake -DCPACK=${CMAKE_CPACK_COMMAND}
          -P ${CMAKE_SOURCE_DIR}/cmake/pack-deb.cmake
  DEPENDS velk-launcher engine_webkit_module web_process_extension ${VELK_SKIN_FILES}
          ${CMAKE_SOURCE_DIR}/artwork/icon-large.png
          ${CMAKE_SOURCE_DIR}/dist/game/README.txt ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.sh
          ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.desktop
          ${CMAKE_SOURCE_DIR}/dist/package/com.example.velkaran.metainfo.xml
          ${CMAKE_SOURCE_DIR}/cmake/packaging.cmake ${CMAKE_SOURCE_DIR}/cmake/pack-deb.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing the Debian package"
  VERBATIM)
add_custom_target(deb DEPENDS ${VELK_DEB_FILE})
set_target_properties(deb PROPERTIES VELK_OUTPUT ${VELK_DEB_FILE})
