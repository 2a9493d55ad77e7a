#!/bin/sh
# Remakes tools/demo_floppy.tar.xz, the demo diskette that every build unpacks into drive A:
# of the demo setup (so that building needs none of the tools used here): a 1.44 MB FAT12
# image with a few folders, files of many dates, a hidden file, a long-named file and a ZIP,
# an ARJ and an LZH archive. Run it after changing the demo files; it needs dosfstools,
# mtools, zip, arj and jlha-utils. Fixed dates and a fixed serial number keep its listing.
set -eu
cd "$(dirname "$0")"
archive=$PWD/demo_floppy.tar.xz
for tool in mkfs.fat mcopy zip arj lha; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "make_demo_floppy.sh: $tool is needed (run tools/install-deps)" >&2
        exit 1
    }
done
export MTOOLS_SKIP_CHECK=1
export SOURCE_DATE_EPOCH=960271560 # 2000-06-06 06:06 UTC, for the folders mtools makes

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"

# make_file NAME LINES STAMP: a small text file with a fixed date.
make_file() {
    i=0
    : > "$work/files/$1"
    while [ "$i" -lt "$2" ]; do
        echo "$1 line $i: the quick brown fox jumps over the lazy dog" >> "$work/files/$1"
        i=$((i + 1))
    done
    touch -d "$3" "$work/files/$1"
}

make_file README.TXT 12 "1993-04-12 09:30"
make_file AUTOEXEC.BAT 6 "1992-11-02 18:05"
make_file CONFIG.SYS 4 "1992-11-02 18:06"
make_file TETRIS.EXE 300 "1989-06-06 12:00"
make_file CHESS.EXE 450 "1991-03-15 20:44"
make_file HISCORE.DAT 20 "1995-12-24 23:59"
make_file EDIT.COM 200 "1990-08-01 07:15"
make_file LETTER1.DOC 40 "1996-02-14 14:14"
make_file LETTER2.DOC 55 "1997-07-07 07:07"
make_file BUDGET.WK1 80 "1998-01-31 16:45"
make_file PRIVATE.TXT 3 "1994-05-05 05:05"
make_file "Notes from the meeting.txt" 25 "2001-09-10 10:10"
make_file PHOTO.BMP 600 "1999-10-10 10:10"

partial="$work/floppy.img"
mkfs.fat -C -F 12 -n DEMO_DISK -i 19930412 "$partial" 1440 >/dev/null
mmd -i "$partial" ::GAMES ::TOOLS ::DOCS ::DOCS/LETTERS ::ARCHIVES
f="$work/files"
mcopy -m -i "$partial" "$f/README.TXT" "$f/AUTOEXEC.BAT" "$f/CONFIG.SYS" "$f/PRIVATE.TXT" ::
mcopy -m -i "$partial" "$f/TETRIS.EXE" "$f/CHESS.EXE" "$f/HISCORE.DAT" ::GAMES
mcopy -m -i "$partial" "$f/EDIT.COM" ::TOOLS
mcopy -m -i "$partial" "$f/BUDGET.WK1" "$f/Notes from the meeting.txt" ::DOCS
mcopy -m -i "$partial" "$f/LETTER1.DOC" "$f/LETTER2.DOC" ::DOCS/LETTERS
mattrib -i "$partial" +h ::PRIVATE.TXT
mattrib -i "$partial" +r ::CONFIG.SYS

cd "$f"
zip -q -X GAMES.ZIP TETRIS.EXE CHESS.EXE HISCORE.DAT
touch -d "2000-03-03 03:03" GAMES.ZIP
arj a -y -i LETTERS.ARJ LETTER1.DOC LETTER2.DOC >/dev/null
touch -d "2000-04-04 04:04" LETTERS.ARJ
lha aq PHOTO.LZH PHOTO.BMP >/dev/null
touch -d "2000-05-05 05:05" PHOTO.LZH
mcopy -m -i "$partial" GAMES.ZIP LETTERS.ARJ PHOTO.LZH ::ARCHIVES

# The image goes in as "A", the name it has in the drives folder.
cd "$work"
mv "$partial" A
cmake -E tar cJf "$archive" --mtime="2000-06-06 06:06:00" A
