/*
 * Defines the main form's WireNews as a step without effect.
 */
#include "app/FMain.h"

void TfrmMain::WireNews() {}
