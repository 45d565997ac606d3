// The export of the document to a text file and its import back.
#pragma once

// Sets TMPNAME and TMPPATH from the program's own path: the export file is named after the
// program and lies in the current directory.
void name_exchange_file();

namespace exchange {

// Where DUMPTEXT and LOADTEXT find their file: TMPPATH, with the export's backup (the
// command bar's way); TMPPATH alone; or the standard output and input.
enum class Target { NamedWithBackup, Named, StandardStreams };
void set_target(Target target);

}  // namespace exchange

// Writes lines 0 to MAXENT to TMPPATH, turning an older export into the backup.
void DUMPTEXT();
// Reads TMPPATH into the document, fills the last page and sets UPDATED.
void LOADTEXT();
