#!/usr/bin/env python3
"""Fails when a source under src/ includes a header of a layer above its own.

Layers, lowest first; a folder may include its own layer and those below it:
  platform < settings < (catalog, tui) < commands < frame
The command-line verbs (verbs/) stand beside the frame, in its layer.
catalog and tui stand side by side, so neither may include the other. Folders not yet
written fall in the commands layer when they are listed there.

Usage: check_layers.py SRC_DIR
"""

import pathlib
import re
import sys

LAYER_OF_FOLDER = {
    "platform": "platform",
    "settings": "settings",
    "catalog": "catalog",
    "tui": "tui",
    "register": "commands",
    "browse": "commands",
    "config": "commands",
    "archive": "commands",
    "maint": "commands",
    "progmenu": "commands",
    "about": "commands",
    "frame": "frame",
    "verbs": "frame",
}

# The layers each layer may include, itself among them.
ALLOWED = {
    "platform": {"platform"},
    "settings": {"settings", "platform"},
    "catalog": {"catalog", "platform"},
    "tui": {"tui", "settings", "platform"},
    "commands": {"commands", "catalog", "tui", "settings", "platform"},
    "frame": {"frame", "commands", "catalog", "tui", "settings", "platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"', re.MULTILINE)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        folder = path.relative_to(src).parts[0]
        layer = LAYER_OF_FOLDER.get(folder)
        if layer is None:
            faults.append(f"{path}: folder '{folder}' belongs to no layer")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = LAYER_OF_FOLDER.get(match.group(1))
            if target is None or target not in ALLOWED[layer]:
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path}:{line}: {layer} includes \"{match.group(1)}/...\"")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
