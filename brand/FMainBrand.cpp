#include "app/FMain.h"

void TfrmMain::WireBrand() {}

// Without a brand settings file the window keeps its design.
void TfrmMain::LoadBrandSettings() {}
