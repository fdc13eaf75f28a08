# The tests of what a publisher ships for Windows (cmake/windows_packaging.cmake includes this
# file once the target windows-dist exists): the zip's files, their signatures and version
# information, and the installer's install, upgrade and uninstall in a fresh Wine prefix.
add_executable(version_probe ${CMAKE_CURRENT_LIST_DIR}/version_probe.cc)
target_link_libraries(version_probe PRIVATE version)
target_link_options(version_probe PRIVATE -municode)
# The tests look at the current zip and installer.
add_dependencies(version_probe windows-dist)

if(NOT VELK_SIGNING_CA)
  message(STATUS "The Windows packages' tests are left out: a publisher's certificate signs them, "
                 "and the tests check the build's throw-away one")
  return()
endif()
set(dist_test_arguments
  --zip ${VELK_WINDOWS_ZIP} --installer ${VELK_WINDOWS_INSTALLER} --authority ${VELK_SIGNING_CA}
  --probe $<TARGET_FILE:version_probe> --prefix ${VELK_WINE_PREFIX} --version ${PROJECT_VERSION}
  --version-quad ${VELK_DIST_VERSION_QUAD} --publisher ${VELK_PUBLISHER_NAME})
add_test(NAME windows.dist_files
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dist_test.sh files ${dist_test_arguments})
set_tests_properties(windows.dist_files PROPERTIES
  LABELS "windows;unit" FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
add_test(NAME windows.dist_installer
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb-session.sh
                 bash ${CMAKE_CURRENT_LIST_DIR}/dist_test.sh install ${dist_test_arguments})
# Its waits for the launcher's windows end as soon as they show, with limits meant for a loaded
# two-core machine; the test's own limit leaves room for both launcher starts at theirs.
set_tests_properties(windows.dist_installer PROPERTIES
  LABELS "windows;gui" FIXTURES_REQUIRED wine_prefix TIMEOUT 900
  ENVIRONMENT VELK_DESKTOP=openbox)
