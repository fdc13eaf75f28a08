# The launcher on real desktops (desktop_test.cc): each desktop registers the cases it runs under
# a name of its own, gui_desktop_<desktop>.<case>, so `ctest -j` runs them side by side.
# scripts/xvfb-session.sh starts what VELK_DESKTOP names; every session has its own display,
# runtime folder and Wayland socket.
velk_gui_test(NAME gui_desktop_tests SOURCES desktop_test.cc LIBRARIES platform_image
              FILTER "DesktopTest.OneWindow*")

# velk_desktop_test(<name> <VELK_DESKTOP> <gtest filter> [more environment...])
function(velk_desktop_test name desktop filter)
  velk_test_cases(gui_desktop_tests NAME gui_desktop_${name} LABELS gui desktop TIMEOUT 300
                  FILTER "${filter}" ENVIRONMENT "VELK_DESKTOP=${desktop}" ${ARGN})
endfunction()

velk_desktop_test(openbox "openbox" "DesktopTest.OneWindow*:DesktopTest.AWindowManager*")
velk_desktop_test(xfwm4 "xfwm4"
  "DesktopTest.OneWindow*:DesktopTest.AWindowManager*:DesktopTest.Shadowing*")
velk_desktop_test(mutter "mutter" "DesktopTest.OneWindow*:DesktopTest.Shadowing*")
velk_desktop_test(openbox_picom "openbox picom" "DesktopTest.OneWindow*:DesktopTest.Shadowing*")
# picom with no window manager reads the switch from the launcher's own window.
velk_desktop_test(picom "picom" "DesktopTest.Shadowing*")
velk_desktop_test(openbox_picom_glx "openbox picom" "DesktopTest.Shadowing*"
  "VELK_PICOM_BACKEND=glx")
# xcompmgr has no per-window switch for its shadows: it still draws the window's rectangle.
velk_desktop_test(openbox_xcompmgr "openbox xcompmgr" "DesktopTest.OneWindow*")
velk_desktop_test(compositor_toggle "openbox" "DesktopTest.ACompositor*")
velk_desktop_test(weston_xwayland "weston" "DesktopTest.UnderXWayland*")
# 2560 x 1600 at a display scale of 2, with the font resolution halved as well.
velk_desktop_test(scale2 "" "DesktopTest.AtDisplayScaleTwo*"
  "VELK_SCREEN=2560x1600x24;GDK_SCALE=2;GDK_DPI_SCALE=0.5")
