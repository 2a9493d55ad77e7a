#!/usr/bin/env python3
"""An independent reader of a Tamsolin program folder, for the tests of several programs at
once: it reads the record files by their layout and the images by mtools, and prints one
line per defect, or "clean". Usage: check_catalogue.py [--no-markers] HOME IMAGE...

Checked: every file a whole number of records; each disk ID in use once; no file record in
use without its disk, none twice, none left uncommitted; no hash in use without its file;
no journal; each image carries exactly one marker, naming a disk in use whose files are
exactly the image's files; no marker ID on two images; as many disks as images. With
--no-markers the images carry none, and QM_SOURCES.TXT names the disk of each instead."""

import os
import struct
import subprocess
import sys
from collections import Counter

DISK_RECORD = 68
FILE_RECORD = 133
HASH_RECORD = 99
IN_USE = 0
UNCOMMITTED = 2
MARKER_PREFIX = "VRQ"


def text(field):
    return field.split(b"\0", 1)[0].decode("latin-1")


def records(path, size, defects):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    if len(data) % size:
        defects.append(f"{os.path.basename(path)}: {len(data)} bytes, not whole records")
    return [data[at:at + size] for at in range(0, len(data) - size + 1, size)]


def image_files(image):
    """Folder and name of every file of the image, and the marker IDs in its root."""
    listing = subprocess.run(["mdir", "-i", image, "-/", "-b", "-a", "::"], capture_output=True,
                             text=True, check=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    files, markers = set(), []
    for line in listing.stdout.splitlines():
        path = line.strip()
        if not path.startswith("::/") or path.endswith("/"):
            continue
        folder, _, name = path[2:].rpartition("/")
        if folder == "" and name.upper().startswith(MARKER_PREFIX):
            markers.append(name.upper()[len(MARKER_PREFIX):])
            continue
        files.add(((folder + "/").replace("/", "\\").upper(), name.upper()))
    return files, markers


def remembered_disks(home):
    """Image path to the disk IDs whose remembered source it is (the last line of an ID)."""
    path = os.path.join(home, "QM_SOURCES.TXT")
    source_of = {}
    for line in open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []:
        fields = line.split("\t")
        if len(fields) == 6:
            source_of[fields[0]] = fields[5]
    disks_of = {}
    for disk, image in source_of.items():
        disks_of.setdefault(image, []).append(disk)
    return disks_of


def check(home, images, markers_written=True):
    defects = []
    disks = Counter()
    for raw in records(os.path.join(home, "QM_DISKS.DAT"), DISK_RECORD, defects):
        if struct.unpack_from("<H", raw, 0)[0] == IN_USE:
            disks[text(raw[2:7]).upper()] += 1
    for disk, count in disks.items():
        if count > 1:
            defects.append(f"disk {disk} is in use {count} times")
    files = Counter()
    uncommitted = 0
    for raw in records(os.path.join(home, "QM_FILES.DAT"), FILE_RECORD, defects):
        deleted = struct.unpack_from("<H", raw, 0)[0]
        uncommitted += deleted == UNCOMMITTED
        if deleted != IN_USE:
            continue
        key = (text(raw[21:26]).upper(), text(raw[26:91]), text(raw[2:15]),
               struct.unpack_from("<I", raw, 15)[0], struct.unpack_from("<H", raw, 19)[0])
        files[key] += 1
    if uncommitted:
        defects.append(f"{uncommitted} file records left uncommitted")
    for key, count in files.items():
        if count > 1:
            defects.append(f"file {key[1]}{key[2]} of {key[0]} is there {count} times")
        if key[0] not in disks:
            defects.append(f"file {key[1]}{key[2]} has no disk {key[0]}")
    for raw in records(os.path.join(home, "QM_HASHES.DAT"), HASH_RECORD, defects):
        if struct.unpack_from("<H", raw, 0)[0] != IN_USE:
            continue
        key = (text(raw[2:7]).upper(), text(raw[7:72]), text(raw[72:85]),
               struct.unpack_from("<I", raw, 85)[0], struct.unpack_from("<H", raw, 89)[0])
        if key not in files:
            defects.append(f"hash of {key[1]}{key[2]} of {key[0]} has no file")
    if os.path.exists(os.path.join(home, "QM_JRNL.DAT")):
        defects.append("a journal is left")
    files_of = {}
    for key in files:
        files_of.setdefault(key[0], set()).add((key[1], key[2]))
    marker_images = Counter()
    disks_of_image = remembered_disks(home)
    for image in images:
        on_image, markers = image_files(image)
        if not markers_written:
            if markers:
                defects.append(f"{image} carries a marker")
            markers = disks_of_image.get(os.path.abspath(image), [])
        if len(markers) != 1:
            defects.append(f"{image} is {len(markers)} disks")
            continue
        marker = markers[0]
        marker_images[marker] += 1
        if marker not in disks:
            defects.append(f"{image} is marked {marker}, which is not in the catalogue")
        elif files_of.get(marker, set()) != on_image:
            defects.append(f"{image}: disk {marker} has {len(files_of.get(marker, ()))} of "
                           f"its {len(on_image)} files")
    for marker, count in marker_images.items():
        if count > 1:
            defects.append(f"marker {marker} is on {count} images")
    if images and len(disks) != len(images):
        defects.append(f"{len(disks)} disks for {len(images)} images")
    return defects


def main():
    arguments = sys.argv[1:]
    markers_written = arguments[0] != "--no-markers"
    if not markers_written:
        arguments.pop(0)
    defects = check(arguments[0], arguments[1:], markers_written)
    print("\n".join(defects) if defects else "clean")
    return 1 if defects else 0


if __name__ == "__main__":
    sys.exit(main())
