# Every GoogleTest case is a CTest test of its own, so `ctest -R <case>` runs one case and
# `ctest -j` spreads the cases of one executable over the jobs.
include(GoogleTest)

# velk_test_cases(<target> NAME <name> LABELS <labels...> [FILTER <GoogleTest filter>]
#                 [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
# Adds the test "<name>.<Suite>.<Case>" for each case of <target> that FILTER selects (every case
# without one), with the given labels, time limit per case and environment. An executable may be
# registered several times under different names, such as once for each desktop it runs on. The
# cases are listed by running <target> --gtest_list_tests when CTest starts and the executable is
# newer than its last list, so an executable that cannot list its cases fails the test run, not
# the build.
function(velk_test_cases target)
  cmake_parse_arguments(CASES "" "NAME;FILTER;TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(cases velk_cases_${CASES_NAME})
  set(filter)
  if(CASES_FILTER)
    set(filter TEST_FILTER ${CASES_FILTER})
  endif()
  # The names after the prefix are GoogleTest's own, parameterised cases' suffixes included, so
  # that they are also the cases' --gtest_filter. Listing is quick, but a machine busy with
  # other builds can hold it up for some seconds.
  gtest_discover_tests(${target} TEST_PREFIX "${CASES_NAME}." TEST_LIST ${cases} ${filter}
                       NO_PRETTY_TYPES NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  # gtest_discover_tests hands its PROPERTIES on as one flat list, which splits a property of
  # several values (two labels, two variables) into property names; so the properties are set
  # from a file of this function's own, which CTest reads after the list of cases.
  set(properties "LABELS [==[${CASES_LABELS}]==]")
  if(CASES_TIMEOUT)
    string(APPEND properties " TIMEOUT ${CASES_TIMEOUT}")
  endif()
  if(CASES_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [==[${CASES_ENVIRONMENT}]==]")
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${CASES_NAME}_properties.cmake")
  file(WRITE "${file}"
       "if(${cases})\n  set_tests_properties(\${${cases}} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# velk_session_cases(<target>): each case of <target> runs in a session of its own of
# scripts/xvfb-session.sh (a private X server, session bus and HOME), as GUI tests do; listing
# the cases needs no display.
function(velk_session_cases target)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/session-test-case.sh")
endfunction()
