# The main window's input on a real X server: the skin's buttons, the cursor, dragging, the
# accelerators and the About dialog. The cursor is read through XFixes; the dialog's expected
# size is measured with the same desktop font machinery (GTK and Pango) that the launcher uses.
pkg_check_modules(XFIXES REQUIRED IMPORTED_TARGET xfixes)
target_link_libraries(gui_support PUBLIC PkgConfig::XFIXES)
velk_gui_test(NAME gui_input_tests SOURCES input_test.cc LIBRARIES PkgConfig::GTK3)
