# The Windows build's tests: GoogleTest built from Debian's sources with the cross compiler, and
# each test program run under wine64 as one CTest test labelled "windows".

# Debian's libgtest-dev ships the sources; its libraries are built for Linux, so the cross build
# compiles its own. They are static like everything else here.
set(VELK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev)")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not the project's: its warnings are not errors here.
foreach(gtest_target IN ITEMS gtest gtest_main gmock gmock_main)
  target_compile_options(${gtest_target} PRIVATE -w)
  if(NOT TARGET GTest::${gtest_target})
    add_library(GTest::${gtest_target} ALIAS ${gtest_target})
  endif()
endforeach()

# Every test program runs under scripts/wine-run.sh with the prefix below: the first command of
# the emulator is the script, the second the prefix.
set(VELK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH
    "The Wine prefix the Windows tests run in, made once by the first test run")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${VELK_WINE_PREFIX})

# Making the prefix is a test of its own that every other one needs, so that its 5-30 seconds
# do not count against the first program's time limit.
add_test(NAME windows.wine_prefix
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${VELK_WINE_PREFIX} --prepare)
set_tests_properties(windows.wine_prefix PROPERTIES
  LABELS windows FIXTURES_SETUP wine_prefix TIMEOUT 300)

# velk_test_cases(<target> NAME <name> LABELS <labels...> [FILTER <GoogleTest filter>]
#                 [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
# The Linux form (cmake/test_cases.cmake) makes a CTest test of every case. Under Wine each
# start of a program costs a few hundred milliseconds, so here the whole program is one test,
# "windows.<name>", labelled "windows" besides its own labels, and GoogleTest's output names the
# case that failed. TIMEOUT is a case's limit on Linux; the program as a whole gets ten minutes.
function(velk_test_cases target)
  cmake_parse_arguments(CASES "" "NAME;FILTER;TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(arguments)
  if(CASES_FILTER)
    set(arguments --gtest_filter=${CASES_FILTER})
  endif()
  add_test(NAME windows.${CASES_NAME} COMMAND ${target} ${arguments})
  set_tests_properties(windows.${CASES_NAME} PROPERTIES
    LABELS "windows;${CASES_LABELS}" FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
  if(CASES_ENVIRONMENT)
    set_tests_properties(windows.${CASES_NAME} PROPERTIES ENVIRONMENT "${CASES_ENVIRONMENT}")
  endif()
endfunction()

# velk_windows_gui_test(<target> NAME <name> [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>]
#                       [ARGS <arguments...>])
# A Windows program that shows windows: one CTest test, "windows.<name>", labelled "windows" and
# "gui", run by scripts/wine-gui-run.sh under an X server and session of its own
# (scripts/xvfb-session.sh) in a copy of the shared prefix of its own, so such tests run in
# parallel with each other and with the unit tests, and what one changes in its prefix stays its
# own. (Programs on two displays could share the prefix itself: wine-gui-run.sh says what was
# measured.)
function(velk_windows_gui_test target)
  cmake_parse_arguments(GUI "" "NAME;TIMEOUT" "ENVIRONMENT;ARGS" ${ARGN})
  if(NOT GUI_TIMEOUT)
    set(GUI_TIMEOUT 300)
  endif()
  add_test(NAME windows.${GUI_NAME}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-gui-run.sh ${VELK_WINE_PREFIX}
                   $<TARGET_FILE:${target}> ${GUI_ARGS})
  set_tests_properties(windows.${GUI_NAME} PROPERTIES
    LABELS "windows;gui" FIXTURES_REQUIRED wine_prefix TIMEOUT ${GUI_TIMEOUT})
  if(GUI_ENVIRONMENT)
    set_tests_properties(windows.${GUI_NAME} PROPERTIES ENVIRONMENT "${GUI_ENVIRONMENT}")
  endif()
endfunction()
