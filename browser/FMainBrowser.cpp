/*
 * Gives TfrmMain an empty browser wiring step: calling it changes nothing.
 */
#include "app/FMain.h"

void TfrmMain::WireBrowserPane() {}
