# The diagnostic log that support can ask a player for: the launcher's lines in the file as well
# as on standard error, its rotation, and a log folder that is a link, a file or unwritable.
velk_gui_test(NAME gui_diagnostic_log_tests SOURCES diagnostic_log_test.cc)
