#!/usr/bin/python3
"""Checks that the areas under src/ keep their layering.

Each area is a library whose CMakeLists.txt names the areas it may use
(DEPENDS corvexa::<area>). This check fails when
  - an area depends on an area at its own level or above it in LAYERS,
  - a file of an area includes a header of an area it does not depend on
    (directly or through the areas it depends on), or
  - a file of an area below the user interface (WITHOUT_WIDGETS) includes
    a Qt Widgets header.

  check_layering.py SRC_DIR QT_WIDGETS_INCLUDE_DIR
"""

import os
import re
import sys

# Bottom to top: an area may use only areas below it.
LAYERS = ["core", "jsonlogic", "templating", "http", "notify", "conn", "api", "widgets", "shell",
          "playback", "devices", "config", "inputs", "pipelines", "eventbus", "dashboards",
          "system", "online", "app"]
WITHOUT_WIDGETS = {"core", "jsonlogic", "templating", "http", "notify", "conn", "api"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
DEPENDS = re.compile(r"corvexa::(\w+)")


def declared_depends(src, area):
    text = open(os.path.join(src, area, "CMakeLists.txt"), encoding="utf-8").read()
    # Only the DEPENDS lists count, not comments naming other areas.
    text = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
    return {name for name in DEPENDS.findall(text) if name != area}


def closure(depends, area):
    seen, todo = set(), [area]
    while todo:
        for used in depends.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def widget_headers(qt_widgets_dir):
    names = set()
    if os.path.isdir(qt_widgets_dir):
        for entry in os.listdir(qt_widgets_dir):
            names.add(entry)
            names.add("QtWidgets/" + entry)
    names.add("QtWidgets")
    return names


def source_files(folder):
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(root, name)


def main():
    src, qt_widgets_dir = sys.argv[1], sys.argv[2]
    areas = [area for area in LAYERS if os.path.isdir(os.path.join(src, area))]
    unknown = sorted(name for name in os.listdir(src)
                     if os.path.isdir(os.path.join(src, name)) and name not in LAYERS)
    problems = [f"src/{name}: an area this check does not place in its layers" for name in unknown]
    depends = {area: declared_depends(src, area) for area in areas}
    for area in areas:
        for used in sorted(depends[area]):
            if used in LAYERS and LAYERS.index(used) >= LAYERS.index(area):
                problems.append(f"src/{area}/CMakeLists.txt depends on {used}, which is not below it")
    widgets = widget_headers(qt_widgets_dir)
    for area in areas:
        allowed = closure(depends, area) | {area}
        for path in source_files(os.path.join(src, area)):
            text = open(path, encoding="utf-8").read()
            relative = os.path.relpath(path, os.path.dirname(src))
            for kind, header in INCLUDE.findall(text):
                if kind == '"':
                    used = header.split("/", 1)[0]
                    if used in LAYERS and used not in allowed:
                        problems.append(f"{relative} includes {header}: {area} does not depend on {used}")
                elif area in WITHOUT_WIDGETS and header in widgets:
                    problems.append(f"{relative} includes <{header}>: {area} uses no widgets")
    for problem in problems:
        print(problem)
    print(f"{len(areas)} areas checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
