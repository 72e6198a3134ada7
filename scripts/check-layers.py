#!/usr/bin/env python3
"""Checks that the source tree keeps its layers.

Each folder may include only the folders its layer sits on; the engine's
subfolders form an ordered stack; no two headers or units of one layer include
each other in a circle. Prints every offending include and exits 1, else "ok".
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

# The engine's folders, lowest first, with what each may include.
UDB_ORDER = {
    "common": set(),
    "lock": {"common"},
    "storage": {"common", "lock"},
    "index": {"common", "storage"},
    "table": {"common", "storage", "index"},
    "dataset": {"common"},
    "database": {"common", "lock", "storage", "index", "table", "dataset"},
    "filter": {"common", "storage", "index", "table"},
    "tables": {"common", "lock", "storage", "index", "table", "dataset", "database", "filter"},
}

# Folders whose units (header and source together) must not include each other
# in a circle: the application's data modules and forms, each of which gets
# its dependencies from below. (The calendar model's events, collections and
# recurrences know each other by design, as items know their collection.)
CYCLE_FREE = ("app/",)

# Top-level layers: which project folders each may include, and whether Qt
# (and which of its modules) is allowed.
QT_NONE = ()
QT_VALUE = ("QtCore", "QtGui")
LAYERS = [
    # (folder prefix, allowed include prefixes, allowed Qt modules or None for any)
    ("base/", ["base/"], QT_NONE),
    ("udb/", ["base/", "udb/"], QT_NONE),
    ("schema/", ["base/", "udb/", "schema/"], QT_NONE),
    ("calendar/model/", ["base/", "calendar/model/"], QT_VALUE),
    ("calendar/persistence/", ["base/", "udb/", "schema/", "calendar/model/", "calendar/persistence/"], QT_VALUE),
    ("calendar/", ["base/", "udb/", "schema/", "calendar/"], None),
    ("app/", ["base/", "udb/", "schema/", "calendar/", "app/"], None),
]

# Qt headers by module, enough to tell value types from widgets.
QT_GUI_CLASSES = re.compile(r"^Q(Color|Font|FontMetrics|Pixmap|Image|Icon|Painter|Pen|Brush|Rect|Point|Size|Palette|Region|Transform|Polygon|Cursor|KeySequence|TextDocument|TextCursor|TextCharFormat|TextBlock|TextFormat|Guiapplication|GuiApplication|Desktop|Validator|IntValidator|RegularExpressionValidator|Vector2D|LinearGradient|Gradient|PainterPath|PageLayout|PageSize|StandardItemModel|DoubleValidator|Screen|Clipboard|Movie|Drag|Action|FontDatabase|TextLayout|TextOption|StaticText|ImageReader|ImageWriter|PdfWriter|PagedPaintDevice|PaintDevice|Bitmap|Window|Shortcut|TextList|TextTable|AbstractTextDocumentLayout|SyntaxHighlighter|Undo\w*|InputEvent|MouseEvent|KeyEvent|WheelEvent|PaintEvent|ResizeEvent|DragEnterEvent|DropEvent|DragMoveEvent|ContextMenuEvent|FocusEvent|Moveevent|HoverEvent|ColorSpace|Enter\w*Event|Event\w*)$")


def qt_module(header):
    name = header.split("/")[-1]
    if header.startswith(("QtCore/", "QtGui/", "QtWidgets/", "QtPrintSupport/", "QtMultimedia/", "QtTest/")):
        return header.split("/")[0]
    if not re.match(r"^Q[A-Z]", name):
        return None
    if QT_GUI_CLASSES.match(name):
        return "QtGui"
    if name in ("QSoundEffect", "QMediaPlayer", "QAudioOutput"):
        return "QtMultimedia"
    if name.startswith(("QPrint", "QPageSetup")):
        return "QtPrintSupport"
    if name in ("QTest", "QSignalSpy"):
        return "QtTest"
    if re.match(r"^Q(Widget|Dialog|MainWindow|Label|LineEdit|PushButton|ToolButton|Abstract\w+|Combo\w*|Check\w*|Radio\w*|Spin\w*|Double\w*|Date\w*Edit|TimeEdit|Text\w*Edit|Plain\w*|Menu\w*|Tool\w*|Status\w*|Scroll\w*|Splitter\w*|Tab\w*|Tree\w*|List\w*|Table\w*|Header\w*|Group\w*|Frame|Box\w*|HBox\w*|VBox\w*|Grid\w*|Form\w*|Stacked\w*|Message\w*|File\w*Dialog|Color\w*Dialog|Font\w*Dialog|Input\w*|Progress\w*|Slider|Dock\w*|Application|Style\w*|Calendar\w*|Rubber\w*|Size\w*Grip|Wizard\w*|Key\w*Edit|Completer|Dialog\w*|Layout\w*|Spacer\w*|Splash\w*|System\w*|Item\w*|Styled\w*|Button\w*|Error\w*|Graphics\w*|Undo\w*View|Mdi\w*|Line\w*|Lcd\w*|Focus\w*|Tool\w*|Whats\w*)$", name):
        return "QtWidgets"
    return "QtCore"


def source_files():
    for top in ("base", "udb", "schema", "calendar", "app", "tools", "bench"):
        for root, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if f.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(root, f), ROOT)


def includes(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as fh:
        for n, line in enumerate(fh, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1)


def is_test(path):
    return path.endswith("_test.cpp") or "/testsupport/" in path or "TestSupport" in path


def main():
    problems = []
    unit_edges = {}
    for path in source_files():
        layer = next((l for l in LAYERS if path.startswith(l[0])), None)
        for line, inc in includes(path):
            where = f"{path}:{line}: {inc}"
            project = os.path.exists(os.path.join(ROOT, inc))
            if project:
                if layer and not any(inc.startswith(p) for p in layer[1]):
                    problems.append(f"{where}: {layer[0]} may not include this folder")
                if path.startswith("udb/") and inc.startswith("udb/") and not is_test(path):
                    src, dst = path.split("/")[1], inc.split("/")[1]
                    if src != dst and src in UDB_ORDER and dst not in UDB_ORDER[src]:
                        problems.append(f"{where}: udb/{src} may not include udb/{dst}")
                if path.startswith(CYCLE_FREE) and not is_test(path) and not is_test(inc):
                    unit = re.sub(r"\.(h|cpp)$", "", path)
                    target = re.sub(r"\.(h|cpp)$", "", inc)
                    if unit != target:
                        unit_edges.setdefault(unit, set()).add(target)
            elif layer and layer[2] is not None:
                module = qt_module(inc)
                if module and module not in layer[2]:
                    problems.append(f"{where}: {layer[0]} may not use {module}")

    # Units that include each other in a circle (through headers or sources).
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []
    counter = [0]

    def strongconnect(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in unit_edges.get(v, ()):
            if w not in index:
                strongconnect(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                cycles.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in list(unit_edges):
        if v not in index:
            strongconnect(v)
    for comp in cycles:
        problems.append("units include each other in a circle: " + ", ".join(comp))

    for p in problems:
        print(p)
    if problems:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
