// Placeholder until the export and import are built.
#include "viewer/exchange.h"

void DUMPTEXT() {}
void LOADTEXT() {}
