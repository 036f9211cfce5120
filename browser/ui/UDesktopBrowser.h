#pragma once

#include <QString>

// Hands an address to the desktop's browser or mail program. Only http, https and mailto addresses are
// handed over; an empty address opens Quillon's own help page. False when nothing was opened, with why
// set to a sentence for the user.
bool OpenInDefaultBrowser(const QString& url, QString* why = nullptr);

// Quillon's help page as a file the desktop's browser can open, written to the user's cache folder;
// answers its path. Throws EFileError when it cannot be written.
QString WriteHelpPage();
