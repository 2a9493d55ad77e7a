"""The search filters and orders of `tamsolin files` against a model of them in Python, over
one generated catalogue with long names and attributes beside its records: every case lists
exactly the records the model selects, in the model's order. The long names, times and
attributes the model works on are those the whole list shows.

usage: file_search_model.py TAMSOLIN MAKE_CATALOGUE WORK_DIR
"""
import csv
import functools
import io
import os
import shutil
import subprocess
import sys

RECORD = 133
DISKS, FILES, SEED, LONG_PER_MILLE = 300, 100000, 4711, 300


def text(field):
    end = field.find(b"\0")
    return field[: end if 0 <= end < len(field) - 1 else len(field) - 1]


def load(path):
    data = open(path, "rb").read()
    files = []
    for at in range(0, len(data) - len(data) % RECORD, RECORD):
        r = data[at : at + RECORD]
        if int.from_bytes(r[0:2], "little") != 0:
            continue
        date = int.from_bytes(r[19:21], "little")
        files.append({
            "name": text(r[2:15]).decode("ascii"),
            "size": int.from_bytes(r[15:19], "little"),
            "date": date,
            "day": (1980 + (date >> 9)) * 10000 + ((date >> 5) & 15) * 100 + (date & 31),
            "disk": text(r[21:26]).decode("ascii"),
            "folder": text(r[26:91]).decode("ascii"),
            "comment": text(r[91:133]),
        })
    return files


def dos_part(name, pattern):
    for i, p in enumerate(pattern + "\0"):
        if p == "\0" or p == "*":
            return True
        if i >= len(name) or (p != "?" and p != name[i]):
            return False
    return True


def dos_name(name, pattern):
    pattern = pattern.upper()
    base, _, ext = name.partition(".")
    pbase, dot, pext = pattern.partition(".")
    return dos_part(base, pbase) and (not dot or dos_part(ext, pext))


def glob(name, pattern):
    import fnmatch
    return fnmatch.fnmatchcase(name.lower(), pattern.lower().replace("[", "[[]"))


def leading_number(s):
    s = s.lstrip(" \t\n\v\f\r")
    neg = s[:1] == "-"
    if s[:1] in "+-" and s:
        s = s[1:]
    v = 0
    for c in s:
        if not c.isdigit():
            break
        v = (v * 10 + int(c)) & 0xFFFF
    v = -v if neg else v
    return v - 0x10000 if v >= 0x8000 else v


def compare_keys(a, b):
    na, nb = leading_number(a), leading_number(b)
    if na and nb:
        return na - nb
    if na or nb:
        return -1 if na else 1
    i = 0
    while i < len(a) and i < len(b) and a[i] == b[i]:
        i += 1
    a, b = a[i:], b[i:]
    na, nb = leading_number(a), leading_number(b)
    if na and nb:
        return na - nb
    if na or nb:
        return 1 if na else -1
    return (ord(a[0]) if a else 0) - (ord(b[0]) if b else 0)


def shown(f):
    return f["long_name"] or f["name"]


def contains(f, text, in_path=False):
    text = text.lower()
    if in_path:
        return text in (f["folder"] + f["name"]).lower() or text in f["path"].lower()
    return text in f["name"].lower() or text in f["long_name"].lower()


def has(f, letters):
    return all(letter in f["attributes"] for letter in letters)


ORDERS = {
    "name": lambda f: shown(f).lower(),
    "size": lambda f: f["size"],
    "date": lambda f: (f["date"], f["time"]),
    "path": lambda f: f["path"].lower(),
}

K = 1024
CASES = [
    ("--contains doom", lambda f: contains(f, "doom")),
    ("--contains OoM", lambda f: contains(f, "oom")),
    ("--contains .ex", lambda f: contains(f, ".ex")),
    ("--contains 'ŻÓŁW'", lambda f: contains(f, "żółw")),
    ("--contains 'żÓŁty'", lambda f: contains(f, "żółty")),
    ("--contains 'ÜBUNG'", lambda f: contains(f, "übung")),
    ("--contains 'ファイル'", lambda f: contains(f, "ファイル")),
    ("--contains games --in-path", lambda f: contains(f, "games", True)),
    ("--contains 'doom\\' --in-path", lambda f: contains(f, "doom\\", True)),
    ("--contains 'S\\DOOM' --in-path", lambda f: contains(f, "s\\doom", True)),
    ("--contains 'eigene dateien\\read' --in-path",
     lambda f: contains(f, "eigene dateien\\read", True)),
    ("--contains '写真' --in-path", lambda f: contains(f, "写真", True)),
    ("--glob '*.exe'", lambda f: glob(shown(f), "*.exe")),
    ("--glob '*1*'", lambda f: glob(shown(f), "*1*")),
    ("--glob 'p?zip.*'", lambda f: glob(shown(f), "p?zip.*")),
    ("--glob 'readme'", lambda f: glob(shown(f), "readme")),
    ("--glob '*e?'", lambda f: glob(shown(f), "*e?")),
    ("--glob 'setup wizard ?.*'", lambda f: glob(shown(f), "setup wizard ?.*")),
    ("--glob 'ゲーム ??.*'", lambda f: glob(shown(f), "ゲーム ??.*")),
    ("--larger 100K", lambda f: f["size"] > 100 * K),
    ("--smaller 10", lambda f: f["size"] < 10),
    ("--larger 900k --smaller 950000", lambda f: 900 * K < f["size"] < 950000),
    ("--larger 999000", lambda f: f["size"] > 999000),
    ("--newer 1998-12-31", lambda f: f["day"] > 19981231),
    ("--older 1985-01-15", lambda f: f["day"] < 19850115),
    ("--newer 1990-02-28 --older 1990-03-02", lambda f: 19900228 < f["day"] < 19900302),
    ("--attributes h", lambda f: has(f, "h")),
    ("--attributes SR", lambda f: has(f, "sr")),
    ("--attributes rhsa", lambda f: has(f, "rhsa")),
    ("--attributes a --glob '*.zip'", lambda f: has(f, "a") and glob(shown(f), "*.zip")),
    ("--contains oom --larger 10K --newer 1993-01-01",
     lambda f: contains(f, "oom") and f["size"] > 10 * K and f["day"] > 19930101),
    ("--name 'D*' --glob '*.??' --disk 0007",
     lambda f: dos_name(f["name"], "D*") and glob(shown(f), "*.??") and f["disk"] == "0007"),
    ("--disk 0008 --name '*.*' --contains O --newer 1990-01-01",
     lambda f: f["disk"] == "0008" and contains(f, "o") and f["day"] > 19900101),
    ("--comment game --smaller 1K",
     lambda f: b"GAME" in f["comment"].upper() and f["size"] < K),
]
SORTED = [
    ("--sort name", lambda f: True, "name"),
    ("--sort size --contains keen", lambda f: contains(f, "keen"), "size"),
    ("--sort date --glob '*.zip'", lambda f: glob(shown(f), "*.zip"), "date"),
    ("--sort path --larger 900K", lambda f: f["size"] > 900 * K, "path"),
    ("--sort disk --contains '_id'", lambda f: contains(f, "_id"), "disk"),
    ("--sort name --attributes h --contains 'ü'",
     lambda f: has(f, "h") and contains(f, "ü"), "name"),
]


def listed_rows(tamsolin, home, arguments):
    run = subprocess.run(tamsolin + " files --format csv " + arguments, shell=True,
                         capture_output=True, env=dict(os.environ, TAMSOLIN_HOME=home))
    if run.returncode != 0:
        raise SystemExit(f"files {arguments}: exit {run.returncode}: {run.stderr.decode()}")
    return list(csv.DictReader(io.StringIO(run.stdout.decode("utf-8"), newline="")))


def listed(tamsolin, home, arguments):
    return [(r["disk"], r["name"], int(r["size"]), r["folder"], r["long_name"])
            for r in listed_rows(tamsolin, home, arguments)]


def main():
    tamsolin, make_catalogue, work = sys.argv[1:4]
    home = os.path.join(work, "file-search-model")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    subprocess.run([make_catalogue, home, str(DISKS), str(FILES), str(SEED), "",
                    str(LONG_PER_MILLE)], check=True, stdout=subprocess.DEVNULL)
    files = load(os.path.join(home, "QM_FILES.DAT"))
    # What the catalogue keeps beside each record, as the whole list shows it.
    whole = listed_rows(tamsolin, home, "")
    if len(whole) != len(files):
        raise SystemExit(f"the whole list has {len(whole)} rows for {len(files)} records")
    for f, row in zip(files, whole):
        if (row["disk"], row["name"]) != (f["disk"], f["name"]):
            raise SystemExit(f"the whole list is not in record order at {row}")
        f.update(long_name=row["long_name"], time=row["time"], path=row["path"],
                 attributes=row["attributes"].replace("-", ""))
    with_long = sum(1 for f in files if f["long_name"])
    if not with_long or not any(f["attributes"] for f in files):
        raise SystemExit("the generated catalogue has no long names or attributes")
    as_row = lambda f: (f["disk"], f["name"], f["size"], f["folder"], f["long_name"])
    failures = 0
    cases = [(a, keep, None) for a, keep in CASES] + SORTED
    for arguments, keep, order in cases:
        expected = [f for f in files if keep(f)]
        if order == "disk":
            expected.sort(key=functools.cmp_to_key(lambda a, b: compare_keys(a["disk"], b["disk"])))
        elif order:
            expected.sort(key=ORDERS[order])
        expected = [as_row(f) for f in expected]
        got = listed(tamsolin, home, arguments)
        verdict = "ok" if got == expected else "DIFFERS"
        print(f"{verdict:7} {len(expected):6} files  {arguments}")
        if got != expected:
            failures += 1
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                         min(len(got), len(expected)))
            print(f"        first difference at row {first}: got "
                  f"{got[first:first + 2]} expected {expected[first:first + 2]}")
    matched = sum(1 for a, keep in CASES if any(keep(f) for f in files))
    print(f"{len(files)} records ({with_long} with long names), {matched} of {len(CASES)} "
          "filter cases find something")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
