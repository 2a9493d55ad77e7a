#!/usr/bin/env python3
"""Fails when a source under src/ includes a header of a layer above its own.

Layers, lowest first; a folder may include its own layer and those below it:
  platform < settings < (catalog, tui) < commands < verbs < frame
catalog and tui stand side by side, so neither may include the other. The platform is
itself layered, by sub-folder: base < terminal < host < disk; the layers above it may include
any of them. The disk is layered again, by its rooms (DISK_ROOMS, lowest first):
  medium < image < fat < folder < drive < dos < hash
a new room is one more name there and in TAMSOLIN_DISK_ROOMS of CMakeLists.txt. Inside the
commands layer each folder may include only the folders it names in
the table SRC_DIR/command_folders.txt, each of which stands above it there, and what those
may include in turn. Below the windows only the terminal reaches the screen, and the verbs,
which have no terminal, do not reach it either.
Both spellings count, "folder/x.h" and <folder/x.h>.

With --roots, it also writes one include root per layer into ROOTS_DIR: a folder of links to
the source folders that layer may see, nothing more, so that the compiler cannot find a header
of a layer above either.

Usage: check_layers.py [--roots ROOTS_DIR] SRC_DIR
"""

import os
import pathlib
import re
import shutil
import sys

COMMAND_TABLE = "command_folders.txt"

# The rooms of platform/disk, lowest first: the medium (DOS types and errors, names and
# times, the sector device, the drive's medium, the fault points), packed images, the FAT
# volume, host folders, the drive calls, the DOS file services, content hashing.
DISK_ROOMS = ["medium", "image", "fat", "folder", "drive", "dos", "hash"]
DISK_FOLDERS = [f"platform/disk/{room}" for room in DISK_ROOMS]


def read_command_table(path):
    """The command folders in the table's order, each with the folders it names; fails on a
    folder listed twice."""
    graph = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, _, named = line.partition(":")
        folder = folder.strip()
        if folder in graph:
            raise ValueError(f"{COMMAND_TABLE}: {folder} stands in it twice")
        graph[folder] = set(named.split())
    return graph


def below_in_table(graph):
    """Every folder each command folder reaches; fails on a folder that names one not above it."""
    reached = {}
    for folder, named in graph.items():
        for lower in sorted(named):
            if lower not in reached:
                raise ValueError(f"{COMMAND_TABLE}: {folder} names {lower}, which does not "
                                 "stand above it")
        reached[folder] = set().union(*({lower} | reached[lower] for lower in named))
    return reached


def layers(command_folders):
    """The folders of each layer, lowest first; the commands layer's come from its table."""
    return [
        ("platform/base", ["platform/base"]),
        ("platform/terminal", ["platform/terminal"]),
        ("platform/host", ["platform/host"]),
        *((folder, [folder]) for folder in DISK_FOLDERS),
        ("settings", ["settings"]),
        ("catalog", ["catalog"]),
        ("tui", ["tui"]),
        ("commands", list(command_folders)),
        ("verbs", ["verbs"]),
        ("frame", ["frame"]),
    ]


# The layers each layer may include, itself among them.
PLATFORM_BASE = {"platform/base"}
PLATFORM_TERMINAL = PLATFORM_BASE | {"platform/terminal"}
PLATFORM_HOST = PLATFORM_TERMINAL | {"platform/host"}
# Each room of the disk sees the host and the rooms up to its own.
DISK_ALLOWED = {
    folder: PLATFORM_HOST | set(DISK_FOLDERS[: index + 1])
    for index, folder in enumerate(DISK_FOLDERS)
}
PLATFORM = PLATFORM_HOST | set(DISK_FOLDERS)
ALLOWED = {
    "platform/base": PLATFORM_BASE,
    "platform/terminal": PLATFORM_TERMINAL,
    "platform/host": PLATFORM_HOST,
    **DISK_ALLOWED,
    "settings": {"settings"} | PLATFORM,
    "catalog": {"catalog"} | PLATFORM,
    "tui": {"tui", "settings"} | PLATFORM,
    "commands": {"commands", "catalog", "tui", "settings"} | PLATFORM,
    "verbs": {"verbs", "commands", "catalog", "tui", "settings"} | PLATFORM,
    "frame": {"frame", "verbs", "commands", "catalog", "tui", "settings"} | PLATFORM,
}

# The screen itself: below the windows only the terminal draws, so the disks, the host, the
# settings and the catalogue may not reach it either, nor the verbs, which have no terminal.
SCREEN_HEADERS = {"platform/terminal/video.h", "platform/terminal/screen_presenter.h"}
DRAWING_LAYERS = {"platform/terminal", "tui", "commands", "frame"}


def layer_of_folder(command_folders):
    """The layer of each source folder."""
    return {folder: layer for layer, folders in layers(command_folders) for folder in folders}


INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)


def folder_of(parts) -> str:
    """The layer folder of a path inside src/: platform counts its sub-folder too, and the
    disk its room."""
    if len(parts) > 3 and parts[:2] == ("platform", "disk"):
        return "/".join(parts[:3])
    if len(parts) > 2 and parts[0] == "platform":
        return "/".join(parts[:2])
    return parts[0]


def may_include(folder, parts, reached, layer_of) -> bool:
    layer = layer_of[folder]
    target_folder = folder_of(parts)
    target = layer_of.get(target_folder)
    if "/".join(parts) in SCREEN_HEADERS and layer not in DRAWING_LAYERS:
        return False
    if target is None or target not in ALLOWED[layer]:
        return False
    if layer == target == "commands":
        return target_folder == folder or target_folder in reached[folder]
    return True


def included_parts(src, path, quoted, name):
    """The included header as parts of a path inside src/, or None for one outside it."""
    if quoted and name.startswith("."):
        resolved = pathlib.Path(os.path.normpath(path.parent / name))
        try:
            return resolved.relative_to(src.resolve()).parts
        except ValueError:
            return None
    parts = tuple(name.split("/"))
    if len(parts) < 2:
        # A quoted name alone lies beside the source; an angled one is a system header.
        return path.relative_to(src.resolve()).parent.parts + parts if quoted else None
    return parts


def check(src, reached, layer_of):
    faults = []
    src = src.resolve()
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        folder = folder_of(path.relative_to(src).parts)
        if folder not in layer_of:
            faults.append(f"{path}: folder '{folder}' belongs to no layer")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            quoted = match.group(1) is not None
            name = match.group(1) if quoted else match.group(2)
            parts = included_parts(src, path, quoted, name)
            if parts is None or len(parts) < 2:
                continue
            target_folder = folder_of(parts)
            if not quoted and target_folder not in layer_of:
                continue  # a system header such as <sys/stat.h>
            if not may_include(folder, parts, reached, layer_of):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path}:{line}: {folder} includes \"{target_folder}/...\"")
    return faults


def write_roots(src, roots, command_folders):
    """One folder per layer, holding a link to each source folder the layer may see."""
    src = src.resolve()
    layer_of = layer_of_folder(command_folders)
    for layer, _ in layers(command_folders):
        root = roots / layer.replace("/", "_")
        shutil.rmtree(root, ignore_errors=True)  # links only: the sources stay
        for folder, folder_layer in sorted(layer_of.items()):
            if folder_layer in ALLOWED[layer] and (src / folder).is_dir():
                link = root / folder
                link.parent.mkdir(parents=True, exist_ok=True)
                link.symlink_to(src / folder, target_is_directory=True)


def main() -> int:
    args = sys.argv[1:]
    roots = None
    if len(args) == 3 and args[0] == "--roots":
        roots = pathlib.Path(args[1])
        args = args[2:]
    if len(args) != 1:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(args[0])
    try:
        graph = read_command_table(src / COMMAND_TABLE)
        reached = below_in_table(graph)
    except ValueError as fault:
        print(fault, file=sys.stderr)
        return 1
    if roots is not None:
        write_roots(src, roots, graph)
        return 0
    faults = check(src, reached, layer_of_folder(graph))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
