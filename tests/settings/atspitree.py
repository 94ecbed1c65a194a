#!/usr/bin/python3
# Prints the accessible tree of the application with process id ARGV[1] as a
# screen reader reads it over the accessibility bus: one line per node,
# "depth|role|name|actions", in tree order.
import sys
import time

import pyatspi


def application(pid):
    for _ in range(60):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.25)
    return None


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(node, depth):
    if node is None:
        return
    print("%d|%s|%s|%s" % (depth, node.getRoleName(), node.name or "", ",".join(actions(node))))
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)


app = application(int(sys.argv[1]))
if app is None:
    print("no application with process id %s on the accessibility bus" % sys.argv[1], file=sys.stderr)
    sys.exit(1)
walk(app, 0)
