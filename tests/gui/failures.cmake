# What the player sees when the launcher cannot go on, and what the publisher reads on standard
# error: messages over the launcher with their exit codes, damaged artwork and deployment files,
# and the browser's own keys on the login page.
velk_gui_test(NAME gui_failure_tests SOURCES failure_test.cc)
# A start on a damaged desktop or install: a silent or squatted session bus, a damaged engine
# module or web process extension, an engine loading that never ends. The bus name is computed
# with the launcher's own rule.
velk_gui_test(NAME gui_damaged_start_tests
              SOURCES damaged_start_test.cc ${CMAKE_SOURCE_DIR}/launcher/instance_identity.cc
              LIBRARIES platform_image)
