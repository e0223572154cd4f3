#!/usr/bin/python3
"""Reads the program's windows as a screen reader does, over AT-SPI.

  atspi.py tree                    every window, control, name and role
  atspi.py where WINDOW NAME...    the screen centre of the control named
                                   NAME (then of its child named by the next
                                   NAME) in the window titled WINDOW
  atspi.py text WINDOW NAME        the name a screen reader says for it
  atspi.py label WINDOW NAME       the names of what labels it
  atspi.py focused WINDOW          role and name of the control with the focus
  atspi.py selected WINDOW NAME    the names of the selected rows of a list
"""
import sys
import time

import pyatspi


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "trawler":
            return app
    return None


def windows():
    app = application()
    return [w for w in app] if app is not None else []


def window(title, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for w in windows():
            if w is not None and w.name == title:
                return w
        time.sleep(0.2)
    sys.exit(f"no window titled {title!r}")


LISTS = ("list", "table", "tree table", "tree")


def descendants(parent, into=lambda node: True):
    """Every descendant, breadth first, going into those that `into` accepts."""
    queue = [parent]
    while queue:
        node = queue.pop(0)
        for child in node:
            if child is None:
                continue
            yield child
            if into(child):
                queue.append(child)


def named(parent, name):
    """The first showing descendant whose name is `name`, breadth first."""
    for child in descendants(parent):
        if child.name == name and child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def walk(node, depth, out):
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if states.contains(pyatspi.STATE_SHOWING):
            out.append("  " * depth + f"{child.getRoleName()}: {child.name!r}")
            # A list's rows are shown up to a few, not a million.
            if child.getRoleName() in LISTS:
                rows = [c for c in list(child)[:8] if c is not None]
                for row in rows:
                    out.append("  " * (depth + 1) + f"{row.getRoleName()}: {row.name!r}")
            else:
                walk(child, depth + 1, out)


def main(argv):
    command = argv[1]
    if command == "tree":
        out = []
        for w in windows():
            out.append(f"{w.getRoleName()}: {w.name!r}")
            walk(w, 1, out)
        print("\n".join(out))
        return
    node = window(argv[2])
    if command == "focused":
        # A list's rows are not walked: the list itself holds the focus.
        for child in descendants(node, lambda n: n.getRoleName() not in LISTS):
            if child.getState().contains(pyatspi.STATE_FOCUSED):
                print(f"{child.getRoleName()}: {child.name}")
                return
        sys.exit("nothing has the focus")
    for name in argv[3:]:
        deadline = time.time() + 10
        found = named(node, name)
        while found is None and time.time() < deadline:
            time.sleep(0.2)
            found = named(node, name)
        if found is None:
            sys.exit(f"nothing named {name!r} in {argv[2]!r}")
        node = found
    if command == "where":
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(box.x + box.width // 2, box.y + box.height // 2)
    elif command == "text":
        print(node.name)
    elif command == "selected":
        for child in node:
            if child is not None and child.getState().contains(pyatspi.STATE_SELECTED):
                print(child.name)
    elif command == "label":
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(relation.getNTargets()):
                    print(relation.getTarget(i).name)


if __name__ == "__main__":
    main(sys.argv)
