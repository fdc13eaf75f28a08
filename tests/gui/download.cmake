# Downloads with the real launcher and engine: naming, whole large files, popups, every failure
# path, progress and the notices, with a notification service of the test's own.
velk_gui_test(NAME gui_download_tests SOURCES download_test.cc)
# The download lines as the desktop backend's status panel lays them out.
velk_gui_test(NAME gui_status_panel_tests SOURCES status_panel_test.cc
              LIBRARIES host engine_fake platform_gtk)
