# One launcher per player and deployment, on the harness's own session bus; one case runs under
# openbox (Debian), which really iconifies and activates windows.
velk_gui_test(NAME gui_single_instance_tests SOURCES single_instance_test.cc)
