// The export of the document to a text file and its import back.
#pragma once

// Writes lines 0 to MAXENT to TMPPATH, turning an older export into the backup.
void DUMPTEXT();
// Reads TMPPATH into the document, fills the last page and sets UPDATED.
void LOADTEXT();
