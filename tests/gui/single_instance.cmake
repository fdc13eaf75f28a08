# One launcher per player and deployment, on the harness's own session bus: on a bare X server,
# and under openbox (Debian), which really iconifies and activates windows.
velk_gui_test(NAME gui_single_instance_tests SOURCES single_instance_test.cc
              FILTER "-SingleInstanceUnderOpenboxTest.*")
velk_test_cases(gui_single_instance_tests NAME gui_single_instance_openbox
                LABELS gui desktop TIMEOUT 300 FILTER "SingleInstanceUnderOpenboxTest.*"
                ENVIRONMENT VELK_DESKTOP=openbox)
