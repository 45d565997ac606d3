// Placeholder until the self-update is built.
#include "viewer/selfupdate.h"

void UPDATECONFIG() {}
