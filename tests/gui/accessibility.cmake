# The launcher for the keyboard and for screen readers. These tests run with the session's
# accessibility bus (AT-SPI), and read it with Debian's python3-gi and its Atspi typelib, as a
# screen reader does.
velk_gui_test(NAME gui_accessibility_tests SOURCES accessibility_test.cc
              ENVIRONMENT VELK_ACCESSIBILITY_BUS=1)
target_compile_definitions(gui_accessibility_tests PRIVATE
  VELK_ATSPI_PROBE="${CMAKE_CURRENT_SOURCE_DIR}/atspi_probe.py")
