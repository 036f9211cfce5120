/*
 * Shows the brand in the main window: a banner, two links and the command buttons. The constructor
 * wires the clicks and sets placeholder links; ShowBrand later puts the brand's values in. Those
 * values come from two places, the button caption and banner number from the TBrandReading and the
 * rest from the global BrandSettings, so BrandSettings must hold the same reading before ShowBrand
 * is called. Click handlers read BrandSettings at the time of the click, and every address they
 * open passes through OpenInDesktopBrowser, which reports a failure as a warning.
 */
#include "brand/ui/TBrandBar.h"

#include "base/UDataDir.h"
#include "base/UErrorGuard.h"
#include "base/UErrors.h"
#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/FAbout.h"
#include "brand/ui/TClickFilter.h"
#include "brand/ui/TLinkLabel.h"
#include "browser/ui/UDesktopBrowser.h"
#include "ui_TBrandBar.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QStyle>

namespace {

QByteArray ReadBannerFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(TBrandBar::tr("Cannot open the banner \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

// Marked noreturn because it always throws, so callers can go on below the call as if the image
// were good.
[[noreturn]] void ThrowBannerNotLoaded(const QString& bannerFile, const QString& imageName,
                                       const QString& why)
{
    throw EQuillonError(TBrandBar::tr("The banner \"%1\" could not be shown as the image \"%2\": %3")
                            .arg(bannerFile, imageName, why));
}

// The player reads from its own copy of the bytes, so the banner file is never held open.
void ShowAnimatedBanner(QLabel* player, const QByteArray& bytes, const QByteArray& format,
                        const QString& bannerFile, const QString& imageName)
{
    // The label owns the movie and the movie owns the buffer. Deleting the movie on failure thus
    // frees both, and on success they live as long as the label; setMovie itself takes no
    // ownership.
    auto* movie = new QMovie(player);
    auto* buffer = new QBuffer(movie);
    // The data must be set before the buffer is opened, as QBuffer ignores setData while it is
    // open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    movie->setFormat(format);
    // Jumping to frame 0 decodes the first picture, which tests the data and gives currentImage()
    // the size used below.
    if (!movie->isValid() || !movie->jumpToFrame(0)) {
        // The text is fetched before the movie is deleted, since the message needs it afterwards.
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
    // A local buffer is enough here: read() decodes the whole picture before it returns, while a
    // movie keeps reading from its device as it plays.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QImage image = reader.read();
    if (image.isNull())
        ThrowBannerNotLoaded(bannerFile, imageName, reader.errorString());
    picture->setPixmap(QPixmap::fromImage(image));
    // The label is placed by hand, so it must be given its size here; ShowBanner takes the panel's
    // height from it.
    picture->resize(image.size());
}

// A caption from the brand is shown as written: an ampersand in it marks no mnemonic.
QString LiteralCaption(QString caption)
{
    // "Tips & Tricks" becomes "Tips && Tricks", which a button draws with a single ampersand. The
    // parameter is a copy, so the caller's text is untouched.
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TBrandBar::TBrandBar(TMessageDialog& messages, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::TBrandBar>()), FMessages(messages)
{
    FUi->setupUi(this);
    FUi->bsSkinSpeedButton2->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    // Placeholders shown only when no brand names the links.
    FUi->lblLink1URL->SetLink(tr("Quillon on the web"), QStringLiteral("https://www.quillon-app.com/"));
    FUi->lblLink2URL->SetLink(tr("Directory submission tips"),
                              QStringLiteral("https://www.quillon-app.com/tips/"));

    // The banner controls are placed by hand: they are centred in the panel at every resize. The panel shows
    // only once a brand's banner is in it, so a window without one gives the page that room.
    FUi->panBanner->hide();
    // Resizes of the panel arrive in eventFilter, which centres the labels again.
    FUi->panBanner->installEventFilter(this);
    // QLabel has no clicked signal, so each banner label gets a filter that supplies one. The bar
    // owns both filters.
    auto* imgClicks = new TClickFilter(this);
    auto* gifClicks = new TClickFilter(this);
    FUi->imgBanner->installEventFilter(imgClicks);
    FUi->gifBanner->installEventFilter(gifClicks);
    connect(imgClicks, &TClickFilter::clicked, this, Guarded(FMessages, [this] { imgBannerClick(); }));
    connect(gifClicks, &TClickFilter::clicked, this, Guarded(FMessages, [this] { gifBannerClick(); }));
    connect(FUi->btnmakemoney, &QPushButton::clicked, this,
            Guarded(FMessages, [this] { btnMakeMoneyClick(); }));
    connect(FUi->bsSkinSpeedButton2, &QToolButton::clicked, this,
            Guarded(FMessages, [this] { btnHelpClick(); }));
    connect(FUi->btnAbout, &QPushButton::clicked, this, Guarded(FMessages, [this] { btnAboutClick(); }));
    // A link without an address (the placeholders) opens nothing.
    for (TLinkLabel* link : {FUi->lblLink1URL, FUi->lblLink2URL})
        connect(link, &TLinkLabel::linkClicked, this, Guarded(FMessages, [this](const QString& url) {
                    if (!url.isEmpty())
                        OpenInDesktopBrowser(url);
                }));
}

TBrandBar::~TBrandBar() = default;

// The bar goes on using the widgets that this and the next three methods hand out, so a caller may
// place them but must not delete them.
QWidget* TBrandBar::CommandButtons() const
{
    return FUi->panBrandCommands;
}

QToolButton* TBrandBar::HelpButton() const
{
    return FUi->bsSkinSpeedButton2;
}

QWidget* TBrandBar::Banner() const
{
    return FUi->panBanner;
}

QWidget* TBrandBar::Links() const
{
    return FUi->panLinks;
}

void TBrandBar::ShowBrand(const TBrandReading& reading)
{
    if (!reading.MakeMoneyButton.isEmpty())
        FUi->btnmakemoney->setText(LiteralCaption(reading.MakeMoneyButton));
    // A banner that fails must not cost the user the links. The exception is kept while the rest
    // of the bar is filled and thrown again at the end, so the caller still hears of it.
    std::exception_ptr bannerError;
    try {
        ShowBanner(reading.BannerNumber);
    } catch (...) {
        bannerError = std::current_exception();
    }
    ShowLinks();
    // Needed besides the event filter: the label's size can change while the panel's stays the
    // same, and then no resize event comes.
    CenterBanner();
    if (bannerError)
        std::rethrow_exception(bannerError);
}

// The banner file keeps its own name: it is read in the format its image name gives.
void TBrandBar::ShowBanner(int bannerNumber)
{
    // Both labels get the hand cursor because the choice between them is made further down.
    if (!BrandSettings.BannerURL.isEmpty()) {
        FUi->imgBanner->setCursor(Qt::PointingHandCursor);
        FUi->gifBanner->setCursor(Qt::PointingHandCursor);
    }
    const QString imageName = BrandFileName(BrandSettings.BannerImage);
    const QString bannerFile = ProgramDir() + BannerFileName(bannerNumber);
    // No banner in the brand, a name that BrandFileName refuses and a missing file all just hide
    // the panel. Only a file that exists but cannot be read or decoded leads to an exception.
    if (imageName.isEmpty() || bannerNumber < 1 || !QFile::exists(bannerFile)) {
        FUi->panBanner->hide();
        return;
    }
    const QString imagePath = ProgramDir() + imageName;
    const QByteArray format = ImageFormatOfName(imageName);
    const bool animated = IsAnimatedBannerPath(imagePath);
    QLabel* shown = animated ? FUi->gifBanner : FUi->imgBanner;
    QLabel* hidden = animated ? FUi->imgBanner : FUi->gifBanner;
    // The labels share the middle of the panel, so just one of them may be visible.
    hidden->hide();
    shown->show();
    try {
        const QByteArray bytes = ReadBannerFile(bannerFile);
        if (animated)
            ShowAnimatedBanner(shown, bytes, format, bannerFile, imageName);
        else
            ShowStillBanner(shown, bytes, format, bannerFile, imageName);
    } catch (...) {
        // Without this a panel shown earlier would stay visible with no usable picture. The bare
        // throw passes the original exception on to ShowBrand.
        FUi->panBanner->hide();
        throw;
    }
    // Must come after the picture is loaded, when the label has its final size. A banner 60 pixels
    // high gives a panel of 70, which leaves 5 pixels above and below once it is centred.
    FUi->panBanner->setFixedHeight(shown->height() + 10);
    FUi->panBanner->show();
}

void TBrandBar::ShowLinks()
{
    // The first caption decides for both links, which fits ChooseLinks: it fills the second link
    // only after the first.
    FUi->panLinks->setVisible(!BrandSettings.Link1Caption.isEmpty());
    FUi->lblLink1URL->SetLink(BrandSettings.Link1Caption, BrandSettings.Link1URL);
    FUi->lblLink2URL->SetLink(BrandSettings.Link2Caption, BrandSettings.Link2URL);
}

bool TBrandBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FUi->panBanner && event->type() == QEvent::Resize)
        CenterBanner();
    // The event is only observed: the base class result is returned, so the panel still handles
    // its own resize.
    return QWidget::eventFilter(watched, event);
}

// Moves the hidden label too. A panel 100 wide and a label 51 wide give 50 - 25 = 25, where
// halving the difference would give 24. A label wider than the panel gets a negative position and
// is cut on both sides.
void TBrandBar::CenterBanner()
{
    // The two halves are taken separately, so the result can be one pixel right of the exact centre.
    for (QLabel* control : {FUi->imgBanner, FUi->gifBanner})
        control->move(FUi->panBanner->width() / 2 - control->width() / 2,
                      FUi->panBanner->height() / 2 - control->height() / 2);
}

void TBrandBar::imgBannerClick()
{
    if (!BrandSettings.BannerURL.isEmpty())
        OpenInDesktopBrowser(BrandSettings.BannerURL);
}

void TBrandBar::gifBannerClick()
{
    if (!BrandSettings.BannerURL.isEmpty())
        OpenInDesktopBrowser(BrandSettings.BannerURL);
}

void TBrandBar::btnMakeMoneyClick()
{
    OpenInDesktopBrowser(BrandSettings.AffiliateURL);
}

void TBrandBar::btnHelpClick()
{
    OpenInDesktopBrowser(BrandSettings.AppHelpURL);
}

void TBrandBar::OpenInDesktopBrowser(const QString& url)
{
    QString why;
    // why is filled in for the case of failure and becomes the text of the warning; on success
    // nothing is shown.
    if (!OpenInDefaultBrowser(url, &why))
        FMessages.Show(why, TMsgKind::Warning, TMsgButtons::Ok);
}

// A new dialog for every click: it reads the brand when it is built.
void TBrandBar::btnAboutClick()
{
    // The dialog lives on the stack and exec() returns only once it is closed. Its parent is the
    // top-level window rather than this bar.
    TfrmAbout dialog(window());
    dialog.exec();
}
