# What the player sees when the launcher cannot go on, and what the publisher reads on standard
# error: messages over the launcher with their exit codes, damaged artwork and deployment files,
# and the browser's own keys on the login page.
velk_gui_test(NAME gui_failure_tests SOURCES failure_test.cc)
