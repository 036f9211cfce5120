#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/USettings.h"
#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "updater/UUpdater.h"
#include "updater/ui/FUpdater.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

void LoadBrandName()
{
    try {
        if (const std::optional<TBrandReading> reading = ReadBrandSettings())
            BrandSettings = reading->Settings;
    } catch (const EQuillonError&) {
        // Without its brand the updater still installs; it is only named "Quillon".
    }
}

} // namespace

// Updater BASEURL OLDVERSION A: started by Quillon, which then exits. Whatever ends the run (done, refused,
// cancelled, timed out), Quillon is started again unless it is still running: the new version or the
// unchanged old one.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillon Updater"));
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 3 || arguments[2] != QLatin1String("A")) {
        QMessageBox::warning(
            nullptr, app.applicationName(),
            QCoreApplication::translate("Updater", "The updater is started by Quillon's \"Check Updates\"."));
        return 2;
    }
    // The window and its messages carry the brand's name, as the program's own do.
    LoadBrandName();
    TUpdaterOptions options;
    options.ProgramDir = ProgramDir();
    options.BaseUrl = arguments[0];
    options.OldVersion = arguments[1];
    options.PublicKey = DecodeKey(ProgramSettings().UpdatePublicKey, PublicKeySize);
    TUpdater updater(options);
    TfrmUpdater form(updater);
    form.show();
    QObject::connect(&form, &TfrmUpdater::Done, &app, &QCoreApplication::exit);
    QTimer::singleShot(0, &form, &TfrmUpdater::RunUpdate);
    return app.exec();
}
