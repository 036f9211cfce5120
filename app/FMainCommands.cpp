#include "app/FMain.h"

void TfrmMain::WireCommands() {}
