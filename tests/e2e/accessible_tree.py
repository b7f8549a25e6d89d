#!/usr/bin/python3
"""What a screen reader finds of a program through AT-SPI, once the application named APPLICATION
shows WINDOWS windows (it waits up to ten seconds for that).

Usage: accessible_tree.py tree APPLICATION WINDOWS
  prints each of its windows with every object below it, one a line, as "role: name", indented by
  depth; an object that its parent does not count at the index where it lists it is marked, as is
  one whose parent is another object.
Usage: accessible_tree.py focus APPLICATION WINDOWS
  prints the object that has the focus, as "role: name".
Usage: accessible_tree.py size APPLICATION WINDOWS
  prints the size of its first window as WIDTHxHEIGHT.
Usage: accessible_tree.py layout APPLICATION WINDOWS
  prints each control of its first window with its place in the window, as "name: WxH+X+Y".
Usage: accessible_tree.py press APPLICATION WINDOWS NAME
  presses the push button NAME of its first window, as a switch or a voice control does.
Usage: accessible_tree.py toggle APPLICATION WINDOWS NAME
  toggles the radio button NAME of its first window, as a switch or a voice control does.
Usage: accessible_tree.py states APPLICATION WINDOWS NAME
  prints whether the control NAME of its first window is checked and whether it is showing, as
  "checked showing", "unchecked hidden" and so on.
Usage: accessible_tree.py words APPLICATION WINDOWS
  asks each text field of its first window for its text before, at and after every offset, one
  past the end too, by every boundary, as a screen reader does when the caret moves; prints
  "NAME: N answers" for each field."""

import sys
import time

import pyatspi


def find_application(name, windows):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == name:
                if application.childCount == windows:
                    return application
        time.sleep(0.1)
    return None


def describe(node, depth, lines):
    lines.append(f"{'  ' * depth}{node.getRoleName()}: {node.name}")
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child.getIndexInParent() != index:
            lines.append(f"{'  ' * (depth + 1)}(at index {child.getIndexInParent()}, not {index})")
        if child.parent != node:
            lines.append(f"{'  ' * (depth + 1)}(its parent is another object)")
        describe(child, depth + 1, lines)


def focused(node):
    if node.getState().contains(pyatspi.STATE_FOCUSED):
        return node
    for index in range(node.childCount):
        found = focused(node.getChildAtIndex(index))
        if found is not None:
            return found
    return None


def controls(node):
    """Every object below node, depth first, in the order listed; a list's rows are no controls."""
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        yield child
        if child.getRoleName() != "list":
            yield from controls(child)


def act(window, role, name, verb):
    for child in controls(window):
        if child.getRoleName() == role and child.name == name:
            action = child.queryAction()
            for number in range(action.nActions):
                if action.getName(number) == verb:
                    return action.doAction(number)
    print(f"no {role} {name} to {verb.lower()}", file=sys.stderr)
    return False


def states(window, name):
    for child in controls(window):
        if child.name == name:
            state = child.getState()
            checked = "checked" if state.contains(pyatspi.STATE_CHECKED) else "unchecked"
            showing = "showing" if state.contains(pyatspi.STATE_SHOWING) else "hidden"
            return f"{checked} {showing}"
    return f"no control {name}"


def layout(window):
    lines = []
    for child in controls(window):
        x, y, width, height = child.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        lines.append(f"{child.name}: {width}x{height}+{x}+{y}")
    return lines


def ask_everything(window):
    lines = []
    for child in controls(window):
        if child.getRoleName() != "text":
            continue
        text = child.queryText()
        answers = 0
        for boundary in range(pyatspi.TEXT_BOUNDARY_LINE_END + 1):
            for offset in range(text.characterCount + 2):
                for ask in (text.getTextBeforeOffset, text.getTextAtOffset,
                            text.getTextAfterOffset):
                    ask(offset, boundary)
                    answers += 1
        lines.append(f"{child.name}: {answers} answers")
    return lines


def main():
    mode, name, windows = sys.argv[1], sys.argv[2], int(sys.argv[3])
    application = find_application(name, windows)
    if application is None:
        print(f"no application {name} with {windows} windows", file=sys.stderr)
        return 1
    first = application.getChildAtIndex(0)
    if mode == "size":
        width, height = first.queryComponent().getSize()
        print(f"{width}x{height}")
    elif mode == "layout":
        print("\n".join(layout(first)))
    elif mode == "press":
        return 0 if act(first, "push button", sys.argv[4], "Press") else 1
    elif mode == "toggle":
        return 0 if act(first, "radio button", sys.argv[4], "Toggle") else 1
    elif mode == "states":
        print(states(first, sys.argv[4]))
    elif mode == "words":
        print("\n".join(ask_everything(first)))
    else:
        lines = []
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if mode == "tree":
                describe(window, 0, lines)
            elif (found := focused(window)) is not None:
                lines.append(f"{found.getRoleName()}: {found.name}")
        print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
