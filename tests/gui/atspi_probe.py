#!/usr/bin/python3
"""Reads a running program's accessibility tree over AT-SPI, as a screen reader does.

Usage:
  atspi_probe.py tree PID          every object of the program's tree, depth first, one per line:
                                   role, name, screen extents x,y,w,h, action names, and
                                   "focused" when it holds the keyboard focus, tab-separated
  atspi_probe.py do PID NAME       runs the first action of the push button named NAME
  atspi_probe.py focused PID       the role and name of the object that holds the keyboard focus
  atspi_probe.py description PID NAME
                                   the description of the first object named NAME
  atspi_probe.py focus-events SECONDS
                                   listens for SECONDS and prints each object that gains the
                                   keyboard focus, in any program of the session (a page's own
                                   objects are its web process's), as a screen reader hears it:
                                   role, name and screen extents, tab-separated; "ready" on
                                   standard error once it listens

The program is looked up by process id and waited for up to 20 seconds. Exit status 2 when it,
or the button, is not found.
"""

import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Debian 12's typelib marks the action calls deprecated in favour of names it does not have yet.
warnings.filterwarnings("ignore", category=DeprecationWarning)

def find_application(pid, timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None and application.get_process_id() == pid:
                return application
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def walk(node, depth=0):
    """Every object below node, depth first, in the tree's own order."""
    if node is None or depth > 40:
        return
    yield node
    for index in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(index), depth + 1)


def describe(node):
    role = node.get_role()
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    actions = []
    if "Action" in node.get_interfaces():
        actions = [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
    focused = node.get_state_set().contains(Atspi.StateType.FOCUSED)
    return "\t".join([
        Atspi.role_get_name(role),
        node.get_name() or "",
        "%d,%d,%d,%d" % (extents.x, extents.y, extents.width, extents.height),
        ",".join(actions),
        "focused" if focused else "",
    ])


def listen_for_focus(seconds):
    def on_event(event):
        source = event.source
        if event.detail1 != 1 or source is None:
            return
        try:
            extents = source.get_extents(Atspi.CoordType.SCREEN)
            print("\t".join([Atspi.role_get_name(source.get_role()), source.get_name() or "",
                             "%d,%d,%d,%d" % (extents.x, extents.y, extents.width, extents.height)]),
                  flush=True)
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:focused")
    # A call on the same connection: once it is answered, the bus has taken the listener's match
    # rule too, so no focus from now on is missed.
    Atspi.get_desktop(0).get_child_count()
    print("ready", file=sys.stderr, flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    return 0


def main(arguments):
    if arguments[0] == "focus-events":
        return listen_for_focus(float(arguments[1]))
    command, pid = arguments[0], int(arguments[1])
    application = find_application(pid)
    if application is None:
        print("no application with process id %d" % pid, file=sys.stderr)
        return 2
    if command == "tree":
        for node in walk(application):
            print(describe(node))
        return 0
    if command == "do":
        for node in walk(application):
            if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == arguments[2]:
                Atspi.Action.do_action(node, 0)
                return 0
        print("no push button named %s" % arguments[2], file=sys.stderr)
        return 2
    if command == "description":
        for node in walk(application):
            if node.get_name() == arguments[2]:
                print(node.get_description() or "")
                return 0
        print("nothing named %s" % arguments[2], file=sys.stderr)
        return 2
    if command == "focused":
        for node in walk(application):
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                print(Atspi.role_get_name(node.get_role()) + "\t" + (node.get_name() or ""))
        return 0
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
