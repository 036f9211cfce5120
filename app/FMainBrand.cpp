#include "app/FMain.h"

#include "base/UDataDir.h"
#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/TBrandBar.h"
#include "brand/ui/USkin.h"
#include "browser/ui/THtmlView.h"
#include "news/ui/TNewsCommands.h"
#include "ui_FMain.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

namespace {

void ApplyIcon(const QString& path)
{
    if (!QFile::exists(path))
        return;
    const QIcon icon(path);
    // A file that exists but holds no usable image gives no sizes; the icon set before then stays.
    if (!icon.availableSizes().isEmpty())
        qApp->setWindowIcon(icon);
}

void ApplySkinAndIconRule()
{
    const QString skinFile = ProgramDir() + QLatin1String(BrandSkinFileName);
    if (QFile::exists(skinFile))
        ApplySkinFile(skinFile);
    // The fixed name replaces whatever icon the settings brought.
    BrandSettings.IconFile = QLatin1String(BrandIconFileName);
    const QString iconName = BrandFileName(BrandSettings.IconFile);
    if (!iconName.isEmpty())
        ApplyIcon(ProgramDir() + iconName);
}

} // namespace

void TfrmMain::WireBrand()
{
    connect(FUi->prfWelcome, &THtmlView::LinkNotOpened, this,
            [this](const QString& message) { msgMain->Show(message, TMsgKind::Warning, TMsgButtons::Ok); });
}

// Without a brand settings file the window keeps its design. A banner that cannot be shown is reported
// only after the links, the skin and the icon have been applied.
void TfrmMain::LoadBrandSettings()
{
    const std::optional<TBrandReading> reading = ReadBrandSettings();
    if (!reading)
        return;
    BrandSettings = reading->Settings;
    setWindowTitle(BrandCaption(BrandSettings.ApplicationName));
    FNewsCommands->ShowBrand();

    std::exception_ptr bannerError;
    try {
        FBrandBar->ShowBrand(*reading);
    } catch (...) {
        // Stays null when the banner went well, so it also tells whether to rethrow;
        // RunStartupStep in FormCreate reports what is thrown.
        bannerError = std::current_exception();
    }
    ApplySkinAndIconRule();
    if (bannerError)
        std::rethrow_exception(bannerError);
}
