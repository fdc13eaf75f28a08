# What a publisher ships for Windows (target "windows-dist"): the portable folder as a zip and
# the per-user installer made with NSIS, both holding the executable and the engine module
# Authenticode-signed with osslsigncode, and the installer signed too. Included by the top-level
# CMakeLists.txt in the Windows build, once the executable's target exists.
if(NOT TARGET velk-launcher)
  return()
endif()

# The changelog's newest entry is the release, as for the Linux packages.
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

# The copyright file the players' folder carries, as the Linux folder's COPYRIGHT.txt.
set(VELK_DEVELOPER_NAME "Velkaran launcher developers" CACHE STRING
    "The copyright holder named in the copyright file")
set(VELK_PACKAGE_MAINTAINER "Velkaran launcher developers <launcher@example.com>"
    CACHE STRING "The copyright file's contact")
set(VELK_WINDOWS_DATA ${CMAKE_BINARY_DIR}/windows-dist-data)
configure_file(${CMAKE_SOURCE_DIR}/dist/package/copyright.in ${VELK_WINDOWS_DATA}/COPYRIGHT.txt
               @ONLY NEWLINE_STYLE CRLF)
# The changelog with Windows' line ends, rewritten only when it changes.
file(READ ${VELK_CHANGELOG} changelog_text)
string(REPLACE "\n" "\r\n" changelog_text "${changelog_text}")
file(WRITE ${VELK_WINDOWS_DATA}/CHANGELOG.txt.new "${changelog_text}")
file(COPY_FILE ${VELK_WINDOWS_DATA}/CHANGELOG.txt.new ${VELK_WINDOWS_DATA}/CHANGELOG.txt
     ONLY_IF_DIFFERENT)
file(REMOVE ${VELK_WINDOWS_DATA}/CHANGELOG.txt.new)

# Version information holds four numbers; the project's version has two or three.
set(VELK_DIST_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
foreach(part IN ITEMS PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND VELK_DIST_VERSION_QUAD .0)
  else()
    string(APPEND VELK_DIST_VERSION_QUAD .${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE "." "," VELK_DIST_VERSION_COMMAS ${VELK_DIST_VERSION_QUAD})
string(REPLACE "\"" "\"\"" VELK_DIST_PUBLISHER_RC "${VELK_PUBLISHER_NAME}")

# The engine module's version information, as the executable's.
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/velk-engine-webview2.rc.in
               ${VELK_WINDOWS_DATA}/velk-engine-webview2.rc @ONLY)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velk_add_module_version_information)
function(velk_add_module_version_information)
  if(TARGET engine_webview2_module)
    target_sources(engine_webview2_module PRIVATE ${VELK_WINDOWS_DATA}/velk-engine-webview2.rc)
  endif()
endfunction()

# Signing. A publisher names their code-signing certificate and its private key (PEM or DER
# files, as osslsigncode reads them); a key with a passphrase reads it from a file named by
# VELK_SIGNING_PASSWORD_FILE, so the passphrase itself never enters the build's cache. Without
# them the build makes a throw-away authority and signer of its own in signing/, whose keys never
# leave the build folder: enough to check the signatures, not for a player's trust.
set(VELK_SIGNING_CERTIFICATE "" CACHE FILEPATH
    "The publisher's code-signing certificate (with its chain); empty for a throw-away one")
set(VELK_SIGNING_KEY "" CACHE FILEPATH "The private key of VELK_SIGNING_CERTIFICATE")
set(VELK_SIGNING_PASSWORD_FILE "" CACHE FILEPATH
    "A file holding the passphrase of VELK_SIGNING_KEY; empty when it has none")
set(VELK_SIGNING_TIMESTAMP_URL "" CACHE STRING
    "An RFC 3161 time-stamping service for the signatures; empty for none")
find_program(VELK_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(VELK_MAKENSIS makensis REQUIRED)
find_program(VELK_ZIP zip REQUIRED)
find_program(VELK_OPENSSL openssl REQUIRED)
if(VELK_SIGNING_CERTIFICATE OR VELK_SIGNING_KEY)
  if(NOT EXISTS "${VELK_SIGNING_CERTIFICATE}" OR NOT EXISTS "${VELK_SIGNING_KEY}")
    message(FATAL_ERROR "VELK_SIGNING_CERTIFICATE and VELK_SIGNING_KEY must both name files")
  endif()
  set(VELK_SIGNING_CA "")
else()
  set(signing ${CMAKE_BINARY_DIR}/signing)
  set(VELK_SIGNING_CERTIFICATE ${signing}/signer.pem)
  set(VELK_SIGNING_KEY ${signing}/signer.key)
  set(VELK_SIGNING_CA ${signing}/authority.pem)
  if(NOT EXISTS ${VELK_SIGNING_CERTIFICATE})
    execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-signing-certificate.sh ${signing}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot make the throw-away signing certificate in ${signing}")
    endif()
  endif()
endif()
set(sign_arguments --certificate ${VELK_SIGNING_CERTIFICATE} --key ${VELK_SIGNING_KEY})
if(VELK_SIGNING_PASSWORD_FILE)
  list(APPEND sign_arguments --password-file ${VELK_SIGNING_PASSWORD_FILE})
endif()
if(VELK_SIGNING_TIMESTAMP_URL)
  list(APPEND sign_arguments --timestamp ${VELK_SIGNING_TIMESTAMP_URL})
endif()

set(VELK_WINDOWS_DIST ${CMAKE_BINARY_DIR}/dist)
set(VELK_WINDOWS_ZIP ${VELK_WINDOWS_DIST}/velk-launcher-${PROJECT_VERSION}-windows-x86_64.zip)
set(VELK_WINDOWS_INSTALLER ${VELK_WINDOWS_DIST}/velk-launcher-${PROJECT_VERSION}-windows-x86_64-setup.exe)
set(launcher_folder $<TARGET_FILE_DIR:velk-launcher>)
set(skin_paths ${VELK_SKIN_FILES} ${VELK_SKIN_DENSE_FILES})
list(TRANSFORM skin_paths PREPEND ${CMAKE_SOURCE_DIR}/artwork/)
add_custom_command(OUTPUT ${VELK_WINDOWS_ZIP} ${VELK_WINDOWS_INSTALLER}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-windows-dist.sh
          --launcher-folder ${launcher_folder} --version ${PROJECT_VERSION}
          --version-quad ${VELK_DIST_VERSION_QUAD} --publisher ${VELK_PUBLISHER_NAME}
          --copyright ${VELK_WINDOWS_DATA}/COPYRIGHT.txt
          --changelog ${VELK_WINDOWS_DATA}/CHANGELOG.txt
          --icon ${CMAKE_BINARY_DIR}/launcher/resources/velk.ico
          --strip ${CMAKE_STRIP} --zip ${VELK_ZIP} --makensis ${VELK_MAKENSIS}
          --osslsigncode ${VELK_OSSLSIGNCODE} ${sign_arguments}
          --output-zip ${VELK_WINDOWS_ZIP} --output-installer ${VELK_WINDOWS_INSTALLER}
  DEPENDS velk-launcher velk-launcher-folder engine_webview2_module
          ${CMAKE_SOURCE_DIR}/scripts/make-windows-dist.sh
          ${CMAKE_SOURCE_DIR}/dist/windows/installer.nsi
          ${CMAKE_SOURCE_DIR}/dist/package/installed-system-wide
          ${VELK_WINDOWS_DATA}/COPYRIGHT.txt ${VELK_WINDOWS_DATA}/CHANGELOG.txt ${skin_paths}
  COMMENT "Packing the Windows portable folder and installer, signed"
  VERBATIM)
add_custom_target(windows-dist DEPENDS ${VELK_WINDOWS_ZIP} ${VELK_WINDOWS_INSTALLER})
set_target_properties(windows-dist PROPERTIES
  VELK_OUTPUT_ZIP ${VELK_WINDOWS_ZIP} VELK_OUTPUT_INSTALLER ${VELK_WINDOWS_INSTALLER})

include(${CMAKE_SOURCE_DIR}/tests/windows/dist/dist.cmake)
