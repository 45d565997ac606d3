#include "viewer/edit.h"
#include "platform/pc/program.h"
namespace viewer {
void edit_document() { platform::halt(9); }
}
