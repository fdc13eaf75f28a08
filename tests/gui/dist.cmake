# The launcher as it is shipped: the portable folder from its archive, the Debian package in a
# throw-away root, and the package's desktop data with its screenshot. The archive, the package
# and the screenshot are built first, so the tests always look at the current ones.
velk_gui_test(NAME gui_dist_tests SOURCES dist_test.cc LIBRARIES PkgConfig::CAIRO)
add_dependencies(gui_dist_tests dist deb screenshots)
target_compile_definitions(gui_dist_tests PRIVATE
  VELK_BUNDLE_PATH="$<TARGET_PROPERTY:dist,VELK_OUTPUT>"
  VELK_PACKAGE_PATH="$<TARGET_PROPERTY:deb,VELK_OUTPUT>"
  VELK_SCREENSHOT_PATH="$<TARGET_PROPERTY:screenshots,VELK_OUTPUT>"
  VELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VELK_VERSION="${PROJECT_VERSION}"
  VELK_HOME_HOST="${VELK_HOME_HOST}"
  VELK_PAYMENT_HOST="${VELK_PAYMENT_HOST}"
  VELK_LOGIN_HOST="${VELK_LOGIN_HOST}"
  VELK_GAME_HOST="${VELK_GAME_HOST}")
