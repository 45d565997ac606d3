// The program's one file variable.
#include "upgrade/menu_file.h"

dos::UntypedFile MENUFILE;
