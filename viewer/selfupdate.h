// The rewrite of the document record inside the viewer's own program file.
#pragma once

// Finds the record in the program file and writes the document into it; returns only when
// it was written and the file closed, else ends the program itself.
void UPDATECONFIG();
