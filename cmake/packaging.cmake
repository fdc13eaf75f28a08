# Deployment: the portable folder for players (target "dist") and the Debian package (target
# "deb"; CPack's own "package" target builds the same package after the whole build).

# The nine skin images, which the launcher reads from its working folder, each with its
# double-density form for screens of display scale 2; and the icon at every size of the icon
# theme's fixed-size folders, and scalable. The skin layout names them all
# (artwork/skin_layout.cmake).
set(VELK_SKIN_PATHS ${VELK_SKIN_FILES} ${VELK_SKIN_DENSE_FILES})
list(TRANSFORM VELK_SKIN_PATHS PREPEND ${CMAKE_SOURCE_DIR}/artwork/)
set(VELK_ICON_PATHS ${VELK_ICON_SCALABLE_FILE} ${VELK_ICON_FILES})
list(TRANSFORM VELK_ICON_PATHS PREPEND ${CMAKE_SOURCE_DIR}/artwork/)

# What the publisher says about the launcher to players and software centres.
set(VELK_DEVELOPER_NAME "Velkaran launcher developers" CACHE STRING
    "The developer named in the AppStream metainfo and the copyright file")
set(VELK_HOMEPAGE_URL "https://${VELK_HOME_HOST}/velk" CACHE STRING
    "The game's home page, for software centres and the package's Homepage field")
set(VELK_HELP_URL "https://${VELK_HOME_HOST}/velk" CACHE STRING
    "The players' help page, for software centres")
set(VELK_SCREENSHOT_URL "https://${VELK_HOME_HOST}/velk/screenshots" CACHE STRING
    "The folder of the publisher's web site that serves the screenshots in build/dist/screenshots")
foreach(setting IN ITEMS VELK_HOMEPAGE_URL VELK_HELP_URL VELK_SCREENSHOT_URL)
  if(NOT ${setting} MATCHES "^https?://[^ \t\n\"<>]+$")
    message(FATAL_ERROR "${setting} must be an http or https address: '${${setting}}'")
  endif()
endforeach()
string(REGEX REPLACE "/+$" "" VELK_SCREENSHOT_URL_TRIMMED "${VELK_SCREENSHOT_URL}")

# The changelog's newest entry is the release: the project's version, the metainfo's release
# and the copyright's year.
include(${CMAKE_SOURCE_DIR}/cmake/changelog.cmake)
set(VELK_CHANGELOG ${CMAKE_SOURCE_DIR}/dist/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_CHANGELOG})
velk_read_changelog(FILE ${VELK_CHANGELOG} VERSION VELK_RELEASE_VERSION DATE VELK_RELEASE_DATE
                    ITEMS_XML VELK_RELEASE_ITEMS)
if(NOT VELK_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "dist/changelog's newest entry is version ${VELK_RELEASE_VERSION}, the "
                      "project's version is ${PROJECT_VERSION}: note the release in the changelog")
endif()
string(SUBSTRING "${VELK_RELEASE_DATE}" 0 4 VELK_COPYRIGHT_YEAR)

# The package's documents and desktop data, made at configure time in package-data/.
set(VELK_PACKAGE_MAINTAINER "Velkaran launcher developers <launcher@example.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(VELK_DATA ${CMAKE_BINARY_DIR}/package-data)
set(VELK_METAINFO_NAME com.example.velkaran.metainfo.xml)
set(VELK_SCREENSHOT_FILE velk-launcher-login.png)
velk_xml_escape("${VELK_HOMEPAGE_URL}" VELK_HOMEPAGE_URL_XML)
velk_xml_escape("${VELK_HELP_URL}" VELK_HELP_URL_XML)
velk_xml_escape("${VELK_SCREENSHOT_URL_TRIMMED}" VELK_SCREENSHOT_URL_XML)
velk_xml_escape("${VELK_DEVELOPER_NAME}" VELK_DEVELOPER_NAME_XML)
string(REPLACE "<li>" "\n          <li>" VELK_RELEASE_ITEMS "${VELK_RELEASE_ITEMS}")
set(VELK_RELEASES_XML
    "    <release version=\"${VELK_RELEASE_VERSION}\" date=\"${VELK_RELEASE_DATE}\">
      <description>
        <ul>${VELK_RELEASE_ITEMS}
        </ul>
      </description>
    </release>")
configure_file(${CMAKE_SOURCE_DIR}/dist/package/${VELK_METAINFO_NAME}.in
               ${VELK_DATA}/${VELK_METAINFO_NAME} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/package/copyright.in ${VELK_DATA}/copyright @ONLY)
set(VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.6 ${VELK_DATA}/velk-launcher.6 @ONLY)
# Debian keeps the changelog and manual pages compressed as gzip -9n makes them: no name and no
# time in the header, so the same text gives the same bytes. They are rewritten only when they
# change, so a new configure does not pack the package again.
find_program(VELK_GZIP gzip REQUIRED)
foreach(document IN ITEMS ${VELK_CHANGELOG} ${VELK_DATA}/velk-launcher.6)
  get_filename_component(name ${document} NAME)
  execute_process(COMMAND ${VELK_GZIP} -9nc ${document} OUTPUT_FILE ${VELK_DATA}/${name}.gz.new
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${document}")
  endif()
  file(COPY_FILE ${VELK_DATA}/${name}.gz.new ${VELK_DATA}/${name}.gz ONLY_IF_DIFFERENT)
  file(REMOVE ${VELK_DATA}/${name}.gz.new)
endforeach()
set(VELK_PACKAGE_DATA_FILES ${VELK_DATA}/${VELK_METAINFO_NAME} ${VELK_DATA}/copyright
    ${VELK_DATA}/changelog.gz ${VELK_DATA}/velk-launcher.6.gz)

# The portable folder, packed as a tar.gz with the built-in hosts in its deployment file. The
# hosts are also written to a file that changes only when they do, so that changing one packs
# the folder again.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/dist-hosts.txt
     CONTENT "${VELK_HOME_HOST} ${VELK_PAYMENT_HOST} ${VELK_LOGIN_HOST} ${VELK_GAME_HOST}\n")
set(VELK_BUNDLE_FILE
    ${CMAKE_BINARY_DIR}/dist/velk-launcher-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
# The speech synthesis stand-ins (engine/webkit/speech_stand_ins.h), below the web process
# extension's folder, in builds that make them.
set(VELK_SPEECH_BUILT "")
set(VELK_SPEECH_DIST_ARGS "")
get_property(VELK_SPEECH_FILES GLOBAL PROPERTY VELK_SPEECH_FILES)
if(TARGET speech_stand_ins)
  set(VELK_SPEECH_BUILT ${CMAKE_BINARY_DIR}/launcher/web-process/speech)
  set(VELK_SPEECH_DIST_ARGS --speech-stand-ins ${VELK_SPEECH_BUILT})
endif()
add_custom_command(OUTPUT ${VELK_BUNDLE_FILE}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-dist.sh
          --launcher $<TARGET_FILE:velk-launcher>
          --engine-module $<TARGET_FILE:engine_webkit_module>
          --web-process-extension $<TARGET_FILE:web_process_extension> --version ${PROJECT_VERSION}
          --output ${VELK_BUNDLE_FILE}
          --home ${VELK_HOME_HOST} --payment ${VELK_PAYMENT_HOST}
          --login ${VELK_LOGIN_HOST} --game ${VELK_GAME_HOST}
          --copyright ${VELK_DATA}/copyright --changelog ${VELK_CHANGELOG}
          ${VELK_SPEECH_DIST_ARGS}
  DEPENDS velk-launcher engine_webkit_module web_process_extension ${CMAKE_SOURCE_DIR}/scripts/make-dist.sh
          ${VELK_SPEECH_FILES}
          ${VELK_LAYOUT_SOURCE}
          ${CMAKE_SOURCE_DIR}/dist/bundle/start.sh ${CMAKE_SOURCE_DIR}/dist/bundle/README.txt
          ${CMAKE_SOURCE_DIR}/dist/bundle/deployment.ini.in
          ${CMAKE_SOURCE_DIR}/dist/game/README.txt ${VELK_SKIN_PATHS} ${VELK_ICON_PATHS}
          ${CMAKE_BINARY_DIR}/dist-hosts.txt ${VELK_DATA}/copyright ${VELK_CHANGELOG}
  COMMENT "Packing the portable launcher folder"
  VERBATIM)
add_custom_target(dist DEPENDS ${VELK_BUNDLE_FILE})
# Tests find the archive through this property, whatever its name.
set_target_properties(dist PROPERTIES VELK_OUTPUT ${VELK_BUNDLE_FILE})

# The installed layout, which the Debian package carries below /usr. The launcher lives in a
# folder of its own with its engine module, its artwork and an empty "game/", and a start script
# in games/ runs it there, because it reads the artwork from its working folder. The marker file
# beside it tells the launcher that it is installed, so that it keeps its engine cache in each
# user's cache folder, never in its own (host/engine_cache_folder.h).
set(VELK_APP_FOLDER lib/velk-launcher)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS velk-launcher RUNTIME DESTINATION ${VELK_APP_FOLDER} COMPONENT launcher)
install(TARGETS engine_webkit_module LIBRARY DESTINATION ${VELK_APP_FOLDER} COMPONENT launcher)
install(TARGETS web_process_extension LIBRARY DESTINATION ${VELK_APP_FOLDER}/web-process
        COMPONENT launcher)
if(VELK_SPEECH_BUILT)
  install(DIRECTORY ${VELK_SPEECH_BUILT} DESTINATION ${VELK_APP_FOLDER}/web-process
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT launcher)
endif()
install(FILES ${VELK_SKIN_PATHS} ${CMAKE_SOURCE_DIR}/dist/package/installed-system-wide
        DESTINATION ${VELK_APP_FOLDER} COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/dist/game/README.txt
        DESTINATION ${VELK_APP_FOLDER}/game COMPONENT launcher)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.sh
        DESTINATION games RENAME velk-launcher COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.desktop
        DESTINATION share/applications COMPONENT launcher)
foreach(file size IN ZIP_LISTS VELK_ICON_FILES VELK_ICON_SIZES)
  install(FILES ${CMAKE_SOURCE_DIR}/artwork/${file}
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME velk-launcher.png
          COMPONENT launcher)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/artwork/${VELK_ICON_SCALABLE_FILE}
        DESTINATION share/icons/hicolor/scalable/apps RENAME velk-launcher.svg COMPONENT launcher)
install(FILES ${VELK_DATA}/${VELK_METAINFO_NAME} DESTINATION share/metainfo COMPONENT launcher)
install(FILES ${VELK_DATA}/copyright ${VELK_DATA}/changelog.gz
        DESTINATION share/doc/velk-launcher COMPONENT launcher)
install(FILES ${VELK_DATA}/velk-launcher.6.gz DESTINATION share/man/man6 COMPONENT launcher)

# The Debian package. Its dependencies are the runtime libraries that dpkg-shlibdeps finds for
# the executable and the engine module (WebKit's are the module's), never the -dev packages that
# the build uses.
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
set(CPACK_PACKAGE_VENDOR ${VELK_DEVELOPER_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the online game Velkaran")
# Debian wants the lines of a description shorter than 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The launcher shows the publisher's login page in a skinned window. Once the\n\
player has logged in, it starts the game client installed in\n\
/usr/lib/velk-launcher/game and closes. Its buttons open the game's home page\n\
and the payment page in the web browser.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELK_HOMEPAGE_URL})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME ${VELK_DEB_FILE_NAME})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELK_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELK_PACKAGE_MAINTAINER})
# A game's launcher belongs with the games, and its command with them in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
          -DSTRIP=${CMAKE_STRIP} -P ${CMAKE_SOURCE_DIR}/cmake/pack-deb.cmake
  DEPENDS velk-launcher engine_webkit_module web_process_extension ${VELK_SKIN_PATHS}
          ${VELK_SPEECH_FILES}
          ${VELK_ICON_PATHS} ${VELK_PACKAGE_DATA_FILES}
          ${CMAKE_SOURCE_DIR}/dist/game/README.txt ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.sh
          ${CMAKE_SOURCE_DIR}/dist/package/velk-launcher.desktop
          ${CMAKE_SOURCE_DIR}/dist/package/installed-system-wide
          ${CMAKE_SOURCE_DIR}/cmake/packaging.cmake ${CMAKE_SOURCE_DIR}/cmake/pack-deb.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing the Debian package"
  VERBATIM)
add_custom_target(deb DEPENDS ${VELK_DEB_FILE})
set_target_properties(deb PROPERTIES VELK_OUTPUT ${VELK_DEB_FILE})

# The screenshot that the metainfo names, of the launcher on the demo deployment's login page,
# for the publisher to serve at VELK_SCREENSHOT_URL. It is made with the package, under Xvfb.
set(VELK_SCREENSHOT ${CMAKE_BINARY_DIR}/dist/screenshots/${VELK_SCREENSHOT_FILE})
add_custom_command(OUTPUT ${VELK_SCREENSHOT}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/run-demo.sh ${CMAKE_BINARY_DIR}
          --screenshot ${VELK_SCREENSHOT}
  DEPENDS velk-launcher engine_webkit_module web_process_extension demo-server cefsimple
          ${VELK_SKIN_PATHS} ${VELK_LAYOUT_SOURCE} ${CMAKE_SOURCE_DIR}/scripts/run-demo.sh
          ${CMAKE_SOURCE_DIR}/scripts/xvfb-session.sh
  COMMENT "Taking the launcher's screenshot on the demo deployment"
  VERBATIM)
add_custom_target(screenshots DEPENDS ${VELK_SCREENSHOT})
set_target_properties(screenshots PROPERTIES VELK_OUTPUT ${VELK_SCREENSHOT})
add_dependencies(deb screenshots)
