#include "app/FMain.h"

#include <QCoreApplication>

// Placeholders until HTTP access and the update check land.
void TfrmMain::WireUpdates() {}

void TfrmMain::FormClose()
{
    QCoreApplication::processEvents();
}

bool TfrmMain::DownloadToFile(const QString&, const QString&)
{
    return false;
}

void TfrmMain::CheckForUpdates(bool) {}
