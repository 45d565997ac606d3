// The program's one file variable, shared by the driver (which renames through it) and the
// configuration transfer (which opens the menu files through it).
#pragma once

#include "platform/dos_files.h"

extern dos::UntypedFile MENUFILE;
