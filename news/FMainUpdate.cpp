#include "app/FMain.h"

#include <QCoreApplication>

void TfrmMain::WireUpdates() {}

void TfrmMain::FormClose()
{
    QCoreApplication::processEvents();
}
