# Downloads with the real launcher and engine: naming, whole large files, popups, dropped transfers.
velk_gui_test(NAME gui_download_tests SOURCES download_test.cc)
