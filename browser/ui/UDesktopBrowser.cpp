#include "browser/ui/UDesktopBrowser.h"

#include "base/UErrors.h"
#include "base/UFiles.h"
#include "browser/UAddresses.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

// Resources of a static library have to be registered by hand (outside any namespace).
static void RegisterHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace {

QByteArray HelpPageContent()
{
    // Has to run before the open, since the \":/help\" path is not found until the resource is
    // registered.
    RegisterHelpResources();
    QFile page(QStringLiteral(":/help/help.html"));
    if (!page.open(QIODevice::ReadOnly))
        throw EFileError(
            QCoreApplication::translate("UDesktopBrowser", "The help page is missing from the program."));
    return page.readAll();
}

bool Fail(QString* why, const QString& message)
{
    // Callers that want no reason pass null, so the message is dropped and only the false remains.
    if (why)
        *why = message;
    return false;
}

bool HandToDesktop(const QUrl& url, QString* why)
{
    if (QDesktopServices::openUrl(url))
        return true;
    return Fail(why,
                QCoreApplication::translate("UDesktopBrowser", "No program on this desktop opened \"%1\".")
                    .arg(url.toString()));
}

} // namespace

QString WriteHelpPage()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw EFileError(QCoreApplication::translate("UDesktopBrowser",
                                                     "There is no folder to put the help page in (\"%1\").")
                             .arg(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("help.html"));
    // Written again on every call, so an older copy in the cache never outlives a changed page.
    WriteFileAtomically(path, HelpPageContent());
    return path;
}

bool OpenInDefaultBrowser(const QString& url, QString* why)
{
    // Our own page, written by us: the one file the desktop is given.
    if (url.trimmed().isEmpty()) {
        // WriteHelpPage throws but this function answers with a result, so an EQuillonError
        // becomes the sentence in why.
        try {
            return HandToDesktop(QUrl::fromLocalFile(WriteHelpPage()), why);
        } catch (const EQuillonError& error) {
            return Fail(why, error.Message());
        }
    }
    const QUrl address = DesktopAddress(url);
    if (address.isEmpty())
        return Fail(why, RefusedDesktopAddressText(url));
    return HandToDesktop(address, why);
}
