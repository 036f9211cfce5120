#pragma once

#include <QStringList>

class QTextStream;

// The data tool for resellers and support: "encrypt IN OUT", "decrypt IN OUT", "check IN", with
// "--pass-phrase P" or "--settings FILE" (default: quillon.ini beside the tool). Returns the exit code.
int RunDataTool(const QStringList& arguments, QTextStream& out, QTextStream& err);

enum TDataToolExit
{
    DataToolOk = 0,
    DataToolError = 1,
    DataToolUsage = 2,
    DataToolWrongPassPhrase = 3,
    DataToolDamaged = 4
};
