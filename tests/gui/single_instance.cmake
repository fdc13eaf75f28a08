# One launcher per player and deployment, on the harness's own session bus: on a bare X server,
# and under openbox (Debian), which really iconifies and activates windows.
velk_gui_test(NAME gui_single_instance_tests SOURCES single_instance_test.cc)
set_tests_properties(gui_single_instance_tests PROPERTIES
  ENVIRONMENT "GTEST_FILTER=-SingleInstanceUnderOpenboxTest.*")
add_test(NAME gui_single_instance_openbox
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb-session.sh
                 $<TARGET_FILE:gui_single_instance_tests>)
set_tests_properties(gui_single_instance_openbox PROPERTIES LABELS "gui;desktop" TIMEOUT 300
  ENVIRONMENT "VELK_DESKTOP=openbox;GTEST_FILTER=SingleInstanceUnderOpenboxTest.*")
