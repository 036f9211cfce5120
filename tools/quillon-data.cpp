/*
 * Passes the command line, without the program name, to RunDataTool and returns its result.
 */
#include "store/UDataTool.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunDataTool(application.arguments().mid(1), out, err);
}
