// The pages of the document that the built vellix ships with, written down as the
// terminal shows them: the title row and rows 2 to 24 for each top line the end-to-end
// tests visit (line N of the document on row 2), with their attribute runs ('b' a body
// line's characters, '.' the cells behind them). A page is the title, one of these blocks
// and a row 25 from vellix_screens.h.
#pragma once

#include "e2e/vellix_screens.h"

namespace vellix_screens {

// Row 1: the title in the bar's attribute, column 80 left alone.
inline constexpr Rows shipped_title = {
    R"(
                    Zentorix Menu System - Distribution Notes
)",
    R"(
S79 .
)"};

// rows 2 to 24 with line 1 on row 2
inline constexpr Rows shipped_lines_from_1 = {
    R"(
Welcome to Zentorix, the menu program from Tallowmere. These notes come on the
distribution disk with the program. Please read them before you install an
upgrade over a menu that you have already set up.

Reading these notes
-------------------
You are reading them with VELLIX, a small viewer that carries its text inside
its own program file. It needs no other file to run. Start it with the command
VELLIX at the DOS prompt; it takes no arguments.

The viewer shows 23 lines at a time. The top row shows the title of the notes,
the bottom row shows the keys that work at the place where you are:

  Home        the first page
  End         the last page
  PgUp        the page before this one
  PgDn        the page after this one
  Up arrow    one line back
  Down arrow  one line forward
  F1          the command bar (see below)
  Esc         leave the viewer

A key that means nothing here sounds a short beep. Ctrl-C leaves the viewer at
)",
    R"(
b78 .
b74 .
b49 .
.
b19 .
b19 .
b77 .
b78 .
b48 .
.
b78 .
b67 .
.
b28 .
b27 .
b38 .
b37 .
b27 .
b30 .
b41 .
b30 .
.
b78 .
)"};

// rows 2 to 24 with line 2 on row 2
inline constexpr Rows shipped_lines_from_2 = {
    R"(
distribution disk with the program. Please read them before you install an
upgrade over a menu that you have already set up.

Reading these notes
-------------------
You are reading them with VELLIX, a small viewer that carries its text inside
its own program file. It needs no other file to run. Start it with the command
VELLIX at the DOS prompt; it takes no arguments.

The viewer shows 23 lines at a time. The top row shows the title of the notes,
the bottom row shows the keys that work at the place where you are:

  Home        the first page
  End         the last page
  PgUp        the page before this one
  PgDn        the page after this one
  Up arrow    one line back
  Down arrow  one line forward
  F1          the command bar (see below)
  Esc         leave the viewer

A key that means nothing here sounds a short beep. Ctrl-C leaves the viewer at
once, from any place, also while a message waits for a key. When you leave,
)",
    R"(
b74 .
b49 .
.
b19 .
b19 .
b77 .
b78 .
b48 .
.
b78 .
b67 .
.
b28 .
b27 .
b38 .
b37 .
b27 .
b30 .
b41 .
b30 .
.
b78 .
b75 .
)"};

// rows 2 to 24 with line 3 on row 2
inline constexpr Rows shipped_lines_from_3 = {
    R"(
upgrade over a menu that you have already set up.

Reading these notes
-------------------
You are reading them with VELLIX, a small viewer that carries its text inside
its own program file. It needs no other file to run. Start it with the command
VELLIX at the DOS prompt; it takes no arguments.

The viewer shows 23 lines at a time. The top row shows the title of the notes,
the bottom row shows the keys that work at the place where you are:

  Home        the first page
  End         the last page
  PgUp        the page before this one
  PgDn        the page after this one
  Up arrow    one line back
  Down arrow  one line forward
  F1          the command bar (see below)
  Esc         leave the viewer

A key that means nothing here sounds a short beep. Ctrl-C leaves the viewer at
once, from any place, also while a message waits for a key. When you leave,
the screen that was there before you started the viewer comes back.
)",
    R"(
b49 .
.
b19 .
b19 .
b77 .
b78 .
b48 .
.
b78 .
b67 .
.
b28 .
b27 .
b38 .
b37 .
b27 .
b30 .
b41 .
b30 .
.
b78 .
b75 .
b67 .
)"};

// rows 2 to 24 with line 24 on row 2
inline constexpr Rows shipped_lines_from_24 = {
    R"(
once, from any place, also while a message waits for a key. When you leave,
the screen that was there before you started the viewer comes back.

The command bar
---------------
F1 replaces the bottom row with the command bar. It names the text file that
the viewer writes and reads, and offers these keys:

  F6          write the notes to the text file (Dump Text)
  F9          read the notes back from the text file (Load Text)
  F1 or Enter close the bar and go back to the page you were reading
  Esc         leave the viewer

The text file is named after the viewer's program file, with the extension
.TXT, and is made in the current directory. For VELLIX.EXE it is VELLIX.TXT.

Changing the notes
------------------
You can keep your own notes in VELLIX in place of these. The viewer has no
editor of its own; any text editor will do:

  1. Start VELLIX, press F1 and then F6. The notes go to VELLIX.TXT. An older
     VELLIX.TXT is kept as VELLIX.BAK, so one earlier copy stays with you.
)",
    R"(
b75 .
b67 .
.
b15 .
b15 .
b76 .
b51 .
.
b58 .
b64 .
b68 .
b30 .
.
b74 .
b76 .
.
b18 .
b18 .
b74 .
b43 .
.
b77 .
b74 .
)"};

// rows 2 to 24 with line 25 on row 2
inline constexpr Rows shipped_lines_from_25 = {
    R"(
the screen that was there before you started the viewer comes back.

The command bar
---------------
F1 replaces the bottom row with the command bar. It names the text file that
the viewer writes and reads, and offers these keys:

  F6          write the notes to the text file (Dump Text)
  F9          read the notes back from the text file (Load Text)
  F1 or Enter close the bar and go back to the page you were reading
  Esc         leave the viewer

The text file is named after the viewer's program file, with the extension
.TXT, and is made in the current directory. For VELLIX.EXE it is VELLIX.TXT.

Changing the notes
------------------
You can keep your own notes in VELLIX in place of these. The viewer has no
editor of its own; any text editor will do:

  1. Start VELLIX, press F1 and then F6. The notes go to VELLIX.TXT. An older
     VELLIX.TXT is kept as VELLIX.BAK, so one earlier copy stays with you.
  2. Leave the viewer with Esc and edit VELLIX.TXT with your editor. The first
)",
    R"(
b67 .
.
b15 .
b15 .
b76 .
b51 .
.
b58 .
b64 .
b68 .
b30 .
.
b74 .
b76 .
.
b18 .
b18 .
b74 .
b43 .
.
b77 .
b74 .
b78 .
)"};

// rows 2 to 24 with line 46 on row 2
inline constexpr Rows shipped_lines_from_46 = {
    R"(
     VELLIX.TXT is kept as VELLIX.BAK, so one earlier copy stays with you.
  2. Leave the viewer with Esc and edit VELLIX.TXT with your editor. The first
     line is the title; every further line is one line of the notes.
  3. Start VELLIX again, press F1 and then F9. The viewer reads VELLIX.TXT and
     shows the new text from its first line.
  4. Leave the viewer with Esc. Now the viewer writes the new text into its own
     program file, and from then on it shows your text at every start.

Keep these limits in mind when you edit the text:

  - A line holds at most 79 characters; longer lines are cut at 79.
  - The title and at most 276 lines are read; the rest of a longer file is
    left out, and the viewer warns you that text may be lost.
  - The text is filled up with empty lines to whole pages of 23 lines.
  - A Ctrl-Z in the file ends the text there.

If VELLIX.TXT is not there when you press F9, the viewer says so and keeps
the notes it has. If you leave with Ctrl-C after F9, nothing is written back:
the program file keeps its old text. Keep a copy of VELLIX.EXE on a floppy
before you change it, and keep the program file where you can write to it.

The upgrade utility ZXXFER
--------------------------
)",
    R"(
b74 .
b78 .
b68 .
b78 .
b44 .
b79 .
b70 .
.
b49 .
.
b67 .
b74 .
b61 .
b70 .
b45 .
.
b74 .
b77 .
b74 .
b74 .
.
b26 .
b26 .
)"};

// rows 2 to 24 with line 47 on row 2
inline constexpr Rows shipped_lines_from_47 = {
    R"(
  2. Leave the viewer with Esc and edit VELLIX.TXT with your editor. The first
     line is the title; every further line is one line of the notes.
  3. Start VELLIX again, press F1 and then F9. The viewer reads VELLIX.TXT and
     shows the new text from its first line.
  4. Leave the viewer with Esc. Now the viewer writes the new text into its own
     program file, and from then on it shows your text at every start.

Keep these limits in mind when you edit the text:

  - A line holds at most 79 characters; longer lines are cut at 79.
  - The title and at most 276 lines are read; the rest of a longer file is
    left out, and the viewer warns you that text may be lost.
  - The text is filled up with empty lines to whole pages of 23 lines.
  - A Ctrl-Z in the file ends the text there.

If VELLIX.TXT is not there when you press F9, the viewer says so and keeps
the notes it has. If you leave with Ctrl-C after F9, nothing is written back:
the program file keeps its old text. Keep a copy of VELLIX.EXE on a floppy
before you change it, and keep the program file where you can write to it.

The upgrade utility ZXXFER
--------------------------
ZXXFER brings a menu that you have already installed and set up to the new
)",
    R"(
b78 .
b68 .
b78 .
b44 .
b79 .
b70 .
.
b49 .
.
b67 .
b74 .
b61 .
b70 .
b45 .
.
b74 .
b77 .
b74 .
b74 .
.
b26 .
b26 .
b74 .
)"};

// rows 2 to 24 with line 70 on row 2
inline constexpr Rows shipped_lines_from_70 = {
    R"(
version on this disk, and keeps all of your settings: the menu entries, the
colours, the passwords and the other options you chose.

Before you start it:

  1. Copy ZXXFER.EXE and ZX.EXE from the distribution disk into the directory
     where your menu program lies. ZX.EXE is the new menu program as shipped.
  2. Make that directory the current one, for example with CD \MENUS.
  3. Make sure that there is room on the disk for one more copy of the menu
     program, and that the files there are not write-protected.

Then type ZXXFER and press Enter. ZXXFER asks for the name of your menu
program, without the extension: for ZMENU.EXE type ZMENU. It asks again until
it finds the file. Then it does its work in three steps and shows each one:

  1. It renames your menu program to the same name with the extension .BAK.
  2. It copies ZX.EXE under the old name of your menu program. The copy keeps
     the date and the time of ZX.EXE.
  3. It reads the settings out of the .BAK file and writes them into the new
     copy, together with the new version's name.

When it is done, start your menu program as before: it is the new version
with your old settings. The .BAK file is your old menu program; keep it until
)",
    R"(
b75 .
b55 .
.
b20 .
.
b77 .
b77 .
b69 .
b75 .
b63 .
.
b71 .
b77 .
b75 .
.
b75 .
b77 .
b37 .
b76 .
b48 .
.
b73 .
b77 .
)"};

// rows 2 to 24 with line 93 on row 2
inline constexpr Rows shipped_lines_from_93 = {
    R"(
you are sure that all is well, then you may delete it.

When something goes wrong
-------------------------
ZXXFER stops with a message in a box and waits for Enter. It does not undo
the steps it has done. What to do depends on the step:

  - The menu program could not be renamed: a file of the .BAK name may be in
    the way. Rename or delete the old .BAK file and start again.
  - ZX.EXE could not be copied: it may be missing, or the disk may be full.
    Rename the .BAK file back to the .EXE name, make room, and start again.
  - The settings were not found: the file is not a Zentorix menu, or it is a
    version that ZXXFER does not know. Your old menu is in the .BAK file.

Files on this disk
------------------
  VELLIX.EXE    the viewer with these notes
  ZXXFER.EXE    the upgrade utility
  ZX.EXE        the new menu program, as shipped

Files that the programs make in the current directory:

  VELLIX.TXT    the notes as text, written by F6 and read by F9
)",
    R"(
b54 .
.
b25 .
b25 .
b74 .
b54 .
.
b76 .
b64 .
b75 .
b75 .
b76 .
b73 .
.
b18 .
b18 .
b43 .
b35 .
b48 .
.
b54 .
.
b63 .
)"};

// rows 2 to 24 with line 115 on row 2
inline constexpr Rows shipped_lines_from_115 = {
    R"(
  VELLIX.TXT    the notes as text, written by F6 and read by F9
  VELLIX.BAK    the copy of VELLIX.TXT before the last F6
  name.BAK      your old menu program, kept by ZXXFER

Exit codes
----------
Both programs end with an exit code that a batch file can test with
IF ERRORLEVEL:

  0             a normal end (Esc, or Ctrl-C in the viewer)
  7             a failure that the program reported in its own message
  255           the program was stopped with Ctrl-Break
  other         a DOS error stopped the program; its number is shown

Support
-------
Questions about Zentorix, its menus and this upgrade go to Tallowmere. Please
give the version numbers that ZXXFER and VELLIX show, the name of the menu
that you upgraded, and the message that you saw, word for word.

Thank you for choosing Zentorix.

                                                      Tallowmere, November 1988
)",
    R"(
b63 .
b57 .
b53 .
.
b10 .
b10 .
b67 .
b14 .
.
b59 .
b70 .
b55 .
b68 .
.
b7 .
b7 .
b77 .
b74 .
b63 .
.
b32 .
.
b79 .
)"};

// rows 2 to 24 with line 116 on row 2
inline constexpr Rows shipped_lines_from_116 = {
    R"(
  VELLIX.BAK    the copy of VELLIX.TXT before the last F6
  name.BAK      your old menu program, kept by ZXXFER

Exit codes
----------
Both programs end with an exit code that a batch file can test with
IF ERRORLEVEL:

  0             a normal end (Esc, or Ctrl-C in the viewer)
  7             a failure that the program reported in its own message
  255           the program was stopped with Ctrl-Break
  other         a DOS error stopped the program; its number is shown

Support
-------
Questions about Zentorix, its menus and this upgrade go to Tallowmere. Please
give the version numbers that ZXXFER and VELLIX show, the name of the menu
that you upgraded, and the message that you saw, word for word.

Thank you for choosing Zentorix.

                                                      Tallowmere, November 1988

)",
    R"(
b57 .
b53 .
.
b10 .
b10 .
b67 .
b14 .
.
b59 .
b70 .
b55 .
b68 .
.
b7 .
b7 .
b77 .
b74 .
b63 .
.
b32 .
.
b79 .
.
)"};

// rows 2 to 24 with line 138 on row 2
inline constexpr Rows shipped_lines_from_138 = {
    R"(























)",
    R"(
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
)"};

// The title on a monochrome display: the bar in reverse video.
inline constexpr Rows shipped_title_mono = {shipped_title.text, "\nR79 .\n"};

// The shipped document's page: the title, these rows 2 to 24 and this row 25.
inline Expected page(const Rows& lines, const Rows& row25) {
  return screen({shipped_title, lines, row25});
}

// An expected 25-row screen as a 24-row terminal or console shows it: rows 2 to 25.
inline Expected without_title_row(Expected e) {
  // The parameter is taken by value, so the erasing works on this function's own copy and a caller
  // can go on using the full 25-row screen it passed in. There must be at least one row, because
  // erasing at begin() of an empty container is undefined behaviour. Everything below moves up by
  // one: for a 25-row screen, screen row 2 is now at index 0 and row 25 at index 23.
  e.rows.erase(e.rows.begin());
  // The attribute runs run parallel to the text rows, so both must lose their first entry
  // together. If only the text were shortened, index 0 would pair the text of row 2 with the
  // title's run, and each later row would be held against the attributes of the row above it. The
  // same precondition holds as for the rows: not empty.
  e.letters.erase(e.letters.begin());
  // A 25-row page leaves here with 24 rows, its bottom row still last. Nothing marks the result as
  // already shortened, so a second call on it would take away the first document row as if it were
  // the title. The local copy is moved out, not copied again.
  return e;
}

}  // namespace vellix_screens
