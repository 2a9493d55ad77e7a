#!/usr/bin/env python3
"""Fails when a source under src/ includes a header of a layer above its own.

Layers, lowest first; a folder may include its own layer and those below it:
  platform < settings < (catalog, tui) < commands < frame
catalog and tui stand side by side, so neither may include the other. Folders not yet
written fall in the commands layer when they are listed there. The platform is itself
layered, by sub-folder: base < terminal < host < disk; the layers above it may include
any of them.

Usage: check_layers.py SRC_DIR
"""

import pathlib
import re
import sys

LAYER_OF_FOLDER = {
    "platform/base": "platform/base",
    "platform/terminal": "platform/terminal",
    "platform/host": "platform/host",
    "platform/disk": "platform/disk",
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
}

# The layers each layer may include, itself among them.
PLATFORM_BASE = {"platform/base"}
PLATFORM_TERMINAL = PLATFORM_BASE | {"platform/terminal"}
PLATFORM_HOST = PLATFORM_TERMINAL | {"platform/host"}
PLATFORM = PLATFORM_HOST | {"platform/disk"}
ALLOWED = {
    "platform/base": PLATFORM_BASE,
    "platform/terminal": PLATFORM_TERMINAL,
    "platform/host": PLATFORM_HOST,
    "platform/disk": PLATFORM,
    "settings": {"settings"} | PLATFORM,
    "catalog": {"catalog"} | PLATFORM,
    "tui": {"tui", "settings"} | PLATFORM,
    "commands": {"commands", "catalog", "tui", "settings"} | PLATFORM,
    "frame": {"frame", "commands", "catalog", "tui", "settings"} | PLATFORM,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def folder_of(parts) -> str:
    """The layer folder of a path inside src/: platform counts its sub-folder too."""
    if len(parts) > 2 and parts[0] == "platform":
        return "/".join(parts[:2])
    return parts[0]


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        folder = folder_of(path.relative_to(src).parts)
        layer = LAYER_OF_FOLDER.get(folder)
        if layer is None:
            faults.append(f"{path}: folder '{folder}' belongs to no layer")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            parts = match.group(1).split("/")
            if len(parts) < 2:
                continue  # a header beside the source, in its own folder
            target_folder = folder_of(parts)
            target = LAYER_OF_FOLDER.get(target_folder)
            if target is None or target not in ALLOWED[layer]:
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path}:{line}: {layer} includes \"{target_folder}/...\"")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
