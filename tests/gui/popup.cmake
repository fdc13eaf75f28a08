# What the browser shows and lets through: failed loads, popups and the drag rules.
velk_gui_test(NAME gui_page_tests SOURCES page_test.cc)
