#include "app/FMain.h"

#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/FAbout.h"
#include "brand/ui/TClickFilter.h"
#include "brand/ui/TLinkLabel.h"
#include "brand/ui/USkin.h"
#include "browser/ui/THtmlView.h"
#include "browser/ui/UDesktopBrowser.h"
#include "store/UErrors.h"
#include "store/UUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QToolButton>

namespace {

QByteArray ReadBannerFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open the banner \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

[[noreturn]] void ThrowBannerNotLoaded(const QString& bannerFile, const QString& imageName,
                                       const QString& why)
{
    throw EQuillonError(QStringLiteral("The banner \"%1\" could not be shown as the image \"%2\": %3")
                            .arg(bannerFile, imageName, why));
}

// The player reads from its own copy of the bytes, so the banner file is never held open.
void ShowAnimatedBanner(QLabel* player, const QByteArray& bytes, const QByteArray& format,
                        const QString& bannerFile, const QString& imageName)
{
    auto* movie = new QMovie(player);
    auto* buffer = new QBuffer(movie);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    movie->setFormat(format);
    if (!movie->isValid() || !movie->jumpToFrame(0)) {
        const QString why = movie->lastErrorString();
        delete movie;
        ThrowBannerNotLoaded(bannerFile, imageName, why);
    }
    player->resize(movie->currentImage().size());
    player->setMovie(movie);
    movie->start();
}

void ShowStillBanner(QLabel* picture, const QByteArray& bytes, const QByteArray& format,
                     const QString& bannerFile, const QString& imageName)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QImage image = reader.read();
    if (image.isNull())
        ThrowBannerNotLoaded(bannerFile, imageName, reader.errorString());
    picture->setPixmap(QPixmap::fromImage(image));
    picture->resize(image.size());
}

// The banner file keeps its own name: it is read in the format its image name gives.
void ApplyBannerRule(TfrmMain& form, int bannerNumber)
{
    if (!BrandSettings.BannerURL.isEmpty()) {
        form.imgBanner->setCursor(Qt::PointingHandCursor);
        form.gifBanner->setCursor(Qt::PointingHandCursor);
    }
    const QString imageName = BrandFileName(BrandSettings.BannerImage);
    const QString bannerFile = ProgramDir() + BannerFileName(bannerNumber);
    if (imageName.isEmpty() || bannerNumber < 1 || !QFile::exists(bannerFile)) {
        form.panBanner->hide();
        return;
    }
    const QString imagePath = ProgramDir() + imageName;
    const QByteArray format = ImageFormatOfName(imageName);
    const bool animated = IsAnimatedBannerPath(imagePath);
    QLabel* shown = animated ? form.gifBanner : form.imgBanner;
    QLabel* hidden = animated ? form.imgBanner : form.gifBanner;
    hidden->hide();
    shown->show();
    try {
        const QByteArray bytes = ReadBannerFile(bannerFile);
        if (animated)
            ShowAnimatedBanner(shown, bytes, format, bannerFile, imageName);
        else
            ShowStillBanner(shown, bytes, format, bannerFile, imageName);
    } catch (...) {
        form.panBanner->hide();
        throw;
    }
    form.panBanner->setFixedHeight(shown->height() + 10);
}

void ApplyLinksRule(TfrmMain& form)
{
    form.panLinks->setVisible(!BrandSettings.Link1Caption.isEmpty());
    form.lblLink1URL->SetLink(BrandSettings.Link1Caption, BrandSettings.Link1URL);
    form.lblLink2URL->SetLink(BrandSettings.Link2Caption, BrandSettings.Link2URL);
}

void ApplyIcon(const QString& path)
{
    if (!QFile::exists(path))
        return;
    const QIcon icon(path);
    if (!icon.availableSizes().isEmpty())
        qApp->setWindowIcon(icon);
}

void ApplySkinAndIconRule()
{
    const QString skinFile = ProgramDir() + QLatin1String(BrandSkinFileName);
    if (QFile::exists(skinFile))
        ApplySkinFile(skinFile);
    BrandSettings.IconFile = QLatin1String(BrandIconFileName);
    const QString iconName = BrandFileName(BrandSettings.IconFile);
    if (!iconName.isEmpty())
        ApplyIcon(ProgramDir() + iconName);
}

} // namespace

void TfrmMain::WireBrand()
{
    auto* imgClicks = new TClickFilter(this);
    auto* gifClicks = new TClickFilter(this);
    imgBanner->installEventFilter(imgClicks);
    gifBanner->installEventFilter(gifClicks);
    connect(imgClicks, &TClickFilter::clicked, this, &TfrmMain::imgBannerClick);
    connect(gifClicks, &TClickFilter::clicked, this, &TfrmMain::gifBannerClick);
    connect(btnmakemoney, &QPushButton::clicked, this, &TfrmMain::btnMakeMoneyClick);
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, &TfrmMain::btnHelpClick);
    connect(btnAbout, &QPushButton::clicked, this, &TfrmMain::btnAboutClick);
    // A link without an address (the design's placeholders) opens nothing.
    for (TLinkLabel* link : {lblLink1URL, lblLink2URL})
        connect(link, &TLinkLabel::linkClicked, this, [this](const QString& url) {
            if (!url.isEmpty())
                OpenInDesktopBrowser(url);
        });
    connect(prfWelcome, &THtmlView::LinkNotOpened, this,
            [this](const QString& message) { msgMain->Show(message, TMsgKind::Warning, TMsgButtons::Ok); });
}

// Without a brand settings file the window keeps its design. A banner that cannot be shown is reported
// only after the links, the skin and the icon have been applied.
void TfrmMain::LoadBrandSettings()
{
    if (!QFile::exists(ProgramDir() + QLatin1String(BrandSettingsFileName)))
        return;
    const TBrandReading reading = ReadBrandText(ReadBrandSettingsText(), SystemIndexDraw());
    BrandSettings = reading.Settings;
    setWindowTitle(BrandCaption(BrandSettings.ApplicationName));
    btnNews->setVisible(NewsButtonVisible(BrandSettings));
    btnmakemoney->setText(MakeMoneyCaption(reading.MakeMoneyButton));

    std::exception_ptr bannerError;
    try {
        ApplyBannerRule(*this, reading.BannerNumber);
    } catch (...) {
        bannerError = std::current_exception();
    }
    ApplyLinksRule(*this);
    ApplySkinAndIconRule();
    if (bannerError)
        std::rethrow_exception(bannerError);
}

void TfrmMain::imgBannerClick()
{
    if (!BrandSettings.BannerURL.isEmpty())
        OpenInDesktopBrowser(BrandSettings.BannerURL);
}

void TfrmMain::gifBannerClick()
{
    if (!BrandSettings.BannerURL.isEmpty())
        OpenInDesktopBrowser(BrandSettings.BannerURL);
}

void TfrmMain::btnMakeMoneyClick()
{
    OpenInDesktopBrowser(BrandSettings.AffiliateURL);
}

void TfrmMain::btnHelpClick()
{
    OpenInDesktopBrowser(BrandSettings.AppHelpURL);
}

// An empty address opens the program's own help page.
void TfrmMain::OpenInDesktopBrowser(const QString& url)
{
    QString why;
    if (!OpenInDefaultBrowser(url, &why))
        msgMain->Show(why, TMsgKind::Warning, TMsgButtons::Ok);
}

// A new dialog for every click: it reads the brand when it is built.
void TfrmMain::btnAboutClick()
{
    TfrmAbout dialog(this);
    dialog.exec();
}
