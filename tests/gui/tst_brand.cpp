/*
 * Starts the main window against a temporary program directory holding a brand file the test has
 * just encrypted, then checks what the brand changed: title, buttons, banner, links, skin, icon,
 * About box and welcome page. A test builds the brand text with Element(), has TBrandedProgram
 * encrypt it, puts banner, skin or icon files beside it, and then creates the window, which reads
 * them while it starts; files written later are too late for that window. BrandSettings, the
 * application's style sheet and its icon are shared by the whole process, so init() resets them
 * before a test runs. Clicked addresses end up in a desktop recorder and message boxes in the
 * fixture's Messages, so tests can compare both as lists.
 */
#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "app/TSkinMessageBox.h"
#include "base/UDataDir.h"
#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/FAbout.h"
#include "brand/ui/TBrandBar.h"
#include "brand/ui/TLinkLabel.h"
#include "brand/ui/USkin.h"
#include "browser/ui/THtmlView.h"
#include "store/UDataFiles.h"
#include "support/DesktopRecorder.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The window's control with this object name (the test fails on a null one where it is used).
template <typename TControl> TControl* Find(const TfrmMain* form, const char* name)
{
    // findChild searches the whole tree below the form, so a control is found however deeply it is
    // nested in panels. A wrong name and a control of another class both give null.
    return form->findChild<TControl*>(QLatin1String(name));
}

// A button's caption as the user reads it, without its mnemonic mark.
QString Caption(const QAbstractButton* button)
{
    // Each mark is consumed together with the character after it, so a doubled one leaves a single
    // ampersand: "&Make Money" reads "Make Money", and "Tips && Tricks" reads "Tips & Tricks".
    return QString(button->text()).replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
}

// Makes one brand element: Element("Link1", "A") gives <%%Link1%%>A<%%/Link1%%>. The value goes in
// as it is, with no escaping. An empty value still writes the element, which is a different case
// from leaving it out, and caption_data() tests both.
QString Element(const QString& name, const QString& value)
{
    return QStringLiteral("<%%") + name + QStringLiteral("%%>") + value + QStringLiteral("<%%/") + name +
           QStringLiteral("%%>");
}

// Returns a one-coloured picture encoded in the named Qt image format. Tests tell pictures apart
// by their size alone, so the colour has no bearing on any check.
QByteArray ImageBytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it gives the encoder the same input on every
    // run.
    image.fill(QColor(58, 120, 194));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Gives an empty array when the test file cannot be opened, so a caller has to check for that
// before using it as a banner.
QByteArray AnimatedGif()
{
    QFile file(TestDataPath(QStringLiteral("brand/anim.gif")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window's fixture with the brand made by the program's own encryption, and a desktop that
// writes down the addresses it is asked to open.
class TBrandedProgram : public TMainWindowFixture
{
public:
    // Call this before CreateWindow(). The text is written in plain form, encrypted into the brand
    // file's place and the plain form deleted. With no pass phrase the program's own encryption is
    // used, so the window can read the result; with another one the file is there but does not
    // decrypt.
    void WriteBrand(const QString& plainText, const QByteArray& passPhrase = {})
    {
        Dir.Write("brand.txt", plainText.toUtf8());
        if (passPhrase.isEmpty())
            EncryptDataFile(Dir.File("brand.txt"), Dir.File(BrandSettingsFileName));
        else
            EncryptDataFileWith(Dir.File("brand.txt"), Dir.File(BrandSettingsFileName), passPhrase);
        // The plain text must be gone before the window opens: some tests look for readable copies
        // or compare directory listings, and this one would be mistaken for something the program
        // left behind.
        QFile::remove(Dir.File("brand.txt"));
    }

    // The brand decides whether the news timer runs from the start, so it is left as the window set it.
    TfrmMain* CreateWindow() { return Open(TNewsTimer::Running); }

    // The addresses are in the order they were opened and add up over the whole test, so the
    // second click of a test is found at index 1.
    QStringList Opened() const
    {
        QStringList opened;
        for (const QUrl& url : FDesktop.Opened)
            opened.append(url.toString());
        return opened;
    }

private:
    TDesktopRecorder FDesktop;
};

// The entry has the form "image name^click address", as in "top.png^u"; the part from the caret on
// may be missing. The name is there so that the brand has more in it than its banner.
QString BannerBrand(const QString& entry)
{
    return Element("ApplicationName", "Acme") + Element("Banner1", entry);
}

} // namespace

// QTest calls init() before every data row, not just once per function, so a row may change the
// shared settings freely. A slot ending in _data fills the table for the slot of the same name
// without that ending.
class tst_brand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noBrandFileKeepsTheDesign();
    void caption_data();
    void caption();
    void messagesUseTheBrandName_data();
    void messagesUseTheBrandName();
    void undecryptableFileGivesTheEmptyForms();
    void damagedFileIsReportedAndNothingOfItUsed_data();
    void damagedFileIsReportedAndNothingOfItUsed();
    void newsButton_data();
    void newsButton();
    void makeMoneyCaption_data();
    void makeMoneyCaption();
    void animatedBannerKeepsItsFile();
    void stillBanner_data();
    void stillBanner();
    void bannerNumberNamesTheFile();
    void bannerHidden_data();
    void bannerHidden();
    void centring();
    void clicksOpenTheBrandAddresses();
    void unbrandedHelpAndMakeMoneyOpenTheHelpPage();
    void f1OpensHelp();
    void unsafeBrandAddressesAreRefusedAndSaid();
    void links_data();
    void links();
    void skin_data();
    void skin();
    void icon();
    void brokenBannerIsReportedAndStartUpGoesOn();
    void aboutBoxIsBuiltAtEveryClick();
    void welcomePageUntilThanks();
    void noWelcomePage();
};

// These three outlive a window. Without the reset, a skin or icon applied by one test would still
// be in force in the next, and a check that the design was kept would fail there, or a check for
// an icon pass for the wrong reason.
void tst_brand::init()
{
    BrandSettings = TBrandSettings{};
    ApplyDesignSkin();
    qApp->setWindowIcon(QIcon());
}

void tst_brand::noBrandFileKeepsTheDesign()
{
    TBrandedProgram program;
    TfrmMain* form = program.CreateWindow();
    // The design title has no version number. A brand that names itself "Quillon" gives "Quillon
    // v2.0" instead, so the title shows whether a brand was used.
    QCOMPARE(form->windowTitle(), QStringLiteral("Quillon"));
    QVERIFY(!Find<QToolButton>(form, "btnNews")->isHidden());
    QCOMPARE(Caption(Find<QPushButton>(form, "btnmakemoney")), QStringLiteral("Make Money"));
    // Without a banner no strip is kept for one.
    QVERIFY(Find<QWidget>(form, "panBanner")->isHidden());
    QVERIFY(!Find<QWidget>(form, "panLinks")->isHidden());
    QVERIFY(!Find<TLinkLabel>(form, "lblLink1URL")->text().isEmpty());
    QCOMPARE(qApp->styleSheet(), DesignSkin());
    QVERIFY(program.Messages->Shown.isEmpty());
}

// The title is the brand's name followed by " v2.0". An empty name and a missing one both leave
// the version with its leading space; neither falls back to the design title.
void tst_brand::caption_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("caption");
    QTest::newRow("named Quillon") << Element("ApplicationName", "Quillon") << "Quillon v2.0";
    QTest::newRow("brand name") << Element("ApplicationName", "Acme Submit") << "Acme Submit v2.0";
    QTest::newRow("empty name") << Element("ApplicationName", "") << " v2.0";
    // Another element is present, so this row tests a brand that was read but has no name, rather
    // than an empty brand.
    QTest::newRow("no name element") << Element("BranderCode", "X") << " v2.0";
}

void tst_brand::caption()
{
    QFETCH(QString, brand);
    QFETCH(QString, caption);
    TBrandedProgram program;
    program.WriteBrand(brand);
    TfrmMain* form = program.CreateWindow();
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(program.Dir.PlainTwins(), QStringList());
}

void tst_brand::messagesUseTheBrandName_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("name");
    QTest::newRow("branded") << Element("ApplicationName", "Acme Submit") << "Acme Submit";
    QTest::newRow("no brand") << QString() << "Quillon";
}

// A folder named Projects.dat is put where the list file belongs, so reading it fails whatever
// rights the test runs with. The one message this causes must carry the brand's name, or "Quillon"
// when there is no brand.
void tst_brand::messagesUseTheBrandName()
{
    QFETCH(QString, brand);
    QFETCH(QString, name);
    TBrandedProgram program;
    if (!brand.isEmpty())
        program.WriteBrand(brand);
    // A list that cannot be read is reported in the program's own words.
    QVERIFY(QDir().mkpath(program.Dir.File(QStringLiteral("Projects.dat"))));
    TfrmMain* form = program.CreateWindow();
    QCOMPARE(program.Messages->Shown.size(), 1);
    const QString text = program.Messages->Shown.first().Text;
    QVERIFY2(text.contains(QStringLiteral("so %1 starts without it").arg(name)), qPrintable(text));
    // In the unbranded row the program's own name is the right one, so only the branded row
    // demands its absence.
    QVERIFY2(name == QLatin1String("Quillon") || !text.contains(QLatin1String("Quillon")), qPrintable(text));

    // The message box's caption is the same name.
    QString caption;
    // Show() blocks until the box is closed, so the inspection has to be queued first and runs
    // inside the box's own event loop. Accepting the box lets Show() return. If no message box is
    // active, the caption stays empty and the comparison below fails.
    QTimer::singleShot(0, [&caption] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            box->accept();
        }
    });
    TSkinMessageBox(form).Show(QStringLiteral("Hello"), TMsgKind::Information, TMsgButtons::Ok);
    QCOMPARE(caption, name);
}

// A file encrypted with another pass phrase counts as a brand with nothing in it, not as no brand:
// the title is " v2.0" instead of "Quillon", and the link strip is hidden although a start without
// a brand file shows it.
void tst_brand::undecryptableFileGivesTheEmptyForms()
{
    TBrandedProgram program;
    program.WriteBrand(Element("ApplicationName", "Acme") + Element("BranderType", "Free") +
                           Element("MasterNewsBaseURL", "http://127.0.0.1:9/") +
                           Element("MasterPublID", "1") + Element("Link1", "A^http://a/"),
                       "another pass phrase");
    TfrmMain* form = program.CreateWindow();
    QCOMPARE(form->windowTitle(), QStringLiteral(" v2.0"));
    // The brand text holds the type and both news fields that show this button in newsButton(), so
    // its being hidden proves that none of them was read.
    QVERIFY(Find<QToolButton>(form, "btnNews")->isHidden());
    QCOMPARE(Caption(Find<QPushButton>(form, "btnmakemoney")), QStringLiteral("Make Money"));
    QVERIFY(Find<QWidget>(form, "panBanner")->isHidden());
    QVERIFY(Find<QWidget>(form, "panLinks")->isHidden());
    QCOMPARE(program.Dir.PlainTwins(), QStringList());
}

void tst_brand::damagedFileIsReportedAndNothingOfItUsed_data()
{
    QTest::addColumn<int>("position"); // of the byte flipped, from the end when negative; 0: cut short
    QTest::newRow("a byte in the middle") << 1;
    QTest::newRow("the last byte") << -1;
    QTest::newRow("cut short") << 0;
}

// One flipped byte decrypts the rest in part ("Nosthwind"): the file is said to be damaged as the lists are,
// and the window keeps its design, as without a brand file: no title, welcome page, link or skin from it.
void tst_brand::damagedFileIsReportedAndNothingOfItUsed()
{
    QFETCH(int, position);
    TBrandedProgram program;
    program.WriteBrand(Element("ApplicationName", "Northwind") + Element("BranderType", "Free") +
                       Element("MasterNewsBaseURL", "http://127.0.0.1:9/") + Element("MasterPublID", "1") +
                       Element("Welcome1", "<p>Welcome to Northwind</p>") + Element("Link1", "A^http://a/") +
                       Element("Banner1", "banner.png^http://b/"));
    QByteArray bytes = program.Dir.Read(BrandSettingsFileName);
    // Only the sign of the position matters: 1 changes the byte at half the size, -1 the last
    // byte, and 0 drops the last five bytes. The exclusive or flips a single bit, so the byte is
    // sure to differ (0x41 becomes 0x45) while the file keeps its length.
    if (position == 0)
        bytes.chop(5);
    else if (position > 0)
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x04);
    else
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x04);
    QFile file(program.Dir.File(BrandSettingsFileName));
    // Opening for writing only also truncates, so the shortened content does not keep the old
    // file's last five bytes.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    TfrmMain* form = program.CreateWindow();
    // One message for the whole file, though the brand has a title, a welcome page, a link and a
    // banner that could each have failed by itself.
    QCOMPARE(program.Messages->Texts().size(), 1);
    QVERIFY2(program.Messages->Texts().constFirst().contains(QLatin1String("the file is damaged")),
             qPrintable(program.Messages->Texts().constFirst()));
    QCOMPARE(form->windowTitle(), QStringLiteral("Quillon"));
    QCOMPARE(BrandSettings.ApplicationName, QString());
    QCOMPARE(BrandSettings.WelcomePage, QString());
    QVERIFY(Find<TLinkLabel>(form, "lblLink1URL")->text() != QLatin1String("A"));
    QCOMPARE(qApp->styleSheet(), DesignSkin());
    // The current page can be judged once the window is shown. It must be the main page, since the
    // brand's Welcome1 would otherwise have put the welcome page in front.
    QVERIFY(program.Show());
    QCOMPARE(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->currentWidget()->objectName(),
             QStringLiteral("stsMain"));
}

// The type is matched with its case: "master" hides the button that "Master" shows. "Gold" is a
// known contrast to "Free": with the same fields written, its button stays hidden.
void tst_brand::newsButton_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("shown");
    QTest::newRow("master in lower case") << "master" << false;
    QTest::newRow("Master") << "Master" << true;
    QTest::newRow("Free") << "Free" << true;
    QTest::newRow("Gold without its fields") << "Gold" << false;
}

void tst_brand::newsButton()
{
    QFETCH(QString, type);
    QFETCH(bool, shown);
    TBrandedProgram program;
    // All rows write the same two Master fields, so the type alone decides the outcome. The news
    // address is on the local machine, so a running news timer asks nothing of the network.
    program.WriteBrand(Element("BranderType", type) + Element("MasterNewsBaseURL", "http://127.0.0.1:9/") +
                       Element("MasterPublID", "1"));
    TfrmMain* form = program.CreateWindow();
    QCOMPARE(!Find<QToolButton>(form, "btnNews")->isHidden(), shown);
}

void tst_brand::makeMoneyCaption_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("caption");
    QTest::newRow("brand caption") << "Earn With Acme"
                                   << "Earn With Acme";
    QTest::newRow("empty") << ""
                           << "Make Money";
    // In a button's text a lone ampersand marks a mnemonic, so the program has to double it. Left
    // single, Caption() would take "& " for a mark and return "Tips  Tricks" with two spaces, and
    // the row would fail.
    QTest::newRow("ampersand as written") << "Tips & Tricks"
                                          << "Tips & Tricks";
    QTest::newRow("long, never cut") << "30% Commission To Every Affiliate, Paid Monthly"
                                     << "30% Commission To Every Affiliate, Paid Monthly";
}

void tst_brand::makeMoneyCaption()
{
    QFETCH(QString, value);
    QFETCH(QString, caption);
    TBrandedProgram program;
    program.WriteBrand(Element("MakeMoneyButton", value));
    TfrmMain* form = program.CreateWindow();
    auto* button = Find<QPushButton>(form, "btnmakemoney");
    QCOMPARE(Caption(button), caption);
    QVERIFY(program.Show());
    // The width is measured after Show(), when the layout has been applied. It is compared with
    // the caption as read, so a button that kept a fixed design width would fail on the long row.
    QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(caption));
}

// An animated picture goes to the gifBanner label and leaves imgBanner hidden. The entry gives a
// folder and a name in mixed case, yet the picture comes from banner1.dat, which must stay as it
// was, with no copy made under the entry's name.
void tst_brand::animatedBannerKeepsItsFile()
{
    TBrandedProgram program;
    program.WriteBrand(BannerBrand("C:\\Brand\\Art\\Promo.GIF^https://acme.example/gif"));
    const QByteArray gif = AnimatedGif();
    QVERIFY(!gif.isEmpty());
    program.Dir.Write("banner1.dat", gif);
    // Taken before the window exists, so comparing it with the listing afterwards shows what the
    // start itself added. Both listings are sorted by name, which lets them be compared as lists.
    const QStringList before = QDir(program.Dir.Path()).entryList(QDir::Files);
    TfrmMain* form = program.CreateWindow();

    QVERIFY(program.Messages->Shown.isEmpty());
    QVERIFY(!Find<QLabel>(form, "gifBanner")->isHidden());
    QVERIFY(Find<QLabel>(form, "imgBanner")->isHidden());
    QMovie* movie = Find<QLabel>(form, "gifBanner")->movie();
    QVERIFY(movie);
    QCOMPARE(movie->state(), QMovie::Running);
    QCOMPARE(movie->frameCount(), 3);
    QCOMPARE(Find<QLabel>(form, "gifBanner")->size(), QSize(120, 40));
    // The strip is the picture's height plus 10: 40 gives 50 here, and 33 gives 43 in
    // stillBanner().
    QCOMPARE(Find<QWidget>(form, "panBanner")->height(), 50);
    QCOMPARE(Find<QLabel>(form, "gifBanner")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(program.Dir.Read("banner1.dat"), gif);
    QVERIFY(!program.Dir.Exists("Promo.GIF"));
    QStringList after = QDir(program.Dir.Path()).entryList(QDir::Files);
    // The start may write a project list of its own, which has nothing to do with the banner.
    after.removeAll(QStringLiteral("Projects.dat"));
    // The submission records are kept beside the projects from the first start on.
    for (const char* records : {"Submissions.db", "Submissions.db-wal", "Submissions.db-shm"})
        after.removeAll(QLatin1String(records));
    QCOMPARE(after, before);
}

// A click address gives the pointing hand. An entry with no caret and one with nothing after the
// caret both count as having no address and keep the arrow.
void tst_brand::stillBanner_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<Qt::CursorShape>("cursor");
    QTest::newRow("JPEG with a click address")
        << "top.jpg^https://acme.example/" << QByteArray("JPEG") << Qt::PointingHandCursor;
    QTest::newRow("JPEG without a click address") << "top.jpg" << QByteArray("JPEG") << Qt::ArrowCursor;
    QTest::newRow("PNG from a folder") << "C:\\art\\top.png^" << QByteArray("PNG") << Qt::ArrowCursor;
}

void tst_brand::stillBanner()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, format);
    QFETCH(Qt::CursorShape, cursor);
    TBrandedProgram program;
    program.WriteBrand(BannerBrand(entry));
    program.Dir.Write("banner1.dat", ImageBytes(105, 33, format.constData()));
    TfrmMain* form = program.CreateWindow();
    QVERIFY(program.Messages->Shown.isEmpty());
    QVERIFY(!Find<QLabel>(form, "imgBanner")->isHidden());
    QVERIFY(Find<QLabel>(form, "gifBanner")->isHidden());
    QCOMPARE(Find<QLabel>(form, "imgBanner")->size(), QSize(105, 33));
    // The pixmap is checked besides the label, since a label of the right size could still hold a
    // scaled picture.
    QCOMPARE(Find<QLabel>(form, "imgBanner")->pixmap().size(), QSize(105, 33));
    QVERIFY(!Find<QWidget>(form, "panBanner")->isHidden());
    QCOMPARE(Find<QWidget>(form, "panBanner")->height(), 43);
    QCOMPARE(Find<QLabel>(form, "imgBanner")->cursor().shape(), cursor);
    // The hidden player gets the same cursor as the picture that is shown.
    QCOMPARE(Find<QLabel>(form, "gifBanner")->cursor().shape(), cursor);
    QVERIFY(program.Dir.Exists("banner1.dat"));
}

void tst_brand::bannerNumberNamesTheFile()
{
    TBrandedProgram program;
    program.WriteBrand(Element("Banner1", "one.png^u") + Element("Banner2", "two.png^u") +
                       Element("Banner3", "three.png^u"));
    // Each banner file has its own width, so the picture shown tells which file was read.
    const QStringList names = {"one.png", "two.png", "three.png"};
    for (int n = 1; n <= 3; ++n)
        program.Dir.Write(BannerFileName(n), ImageBytes(100 + n, 20, "PNG"));
    // The program chooses one of the three banners at a start, and several starts give more than
    // one of them a chance to come up. The test does not demand that all do; it demands that
    // whichever is chosen matches its file.
    for (int run = 0; run < 6; ++run) {
        BrandSettings = TBrandSettings{};
        TfrmMain* form = program.CreateWindow();
        // The position of the chosen name gives the file's number: "two.png" is at index 1, so
        // number 2, and its picture is 102 wide. An unknown name gives 0 and fails the next check.
        const int number = names.indexOf(BrandSettings.BannerImage) + 1;
        QVERIFY(number >= 1);
        QCOMPARE(Find<QLabel>(form, "imgBanner")->width(), 100 + number);
    }
}

// Three rows write a good picture, so only the image name can hide the banner there: once the
// folder is taken off, nothing usable as a file name is left. None of the rows causes a message,
// unlike a banner file that exists but is no picture.
void tst_brand::bannerHidden_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("writeFile");
    QTest::newRow("banner file missing") << "top.png^u" << false;
    QTest::newRow("empty image name") << "^u" << true;
    QTest::newRow("image name is a folder") << "C:\\art\\^u" << true;
    QTest::newRow("image name is the parent folder") << "..^u" << true;
}

void tst_brand::bannerHidden()
{
    QFETCH(QString, entry);
    QFETCH(bool, writeFile);
    TBrandedProgram program;
    program.WriteBrand(BannerBrand(entry));
    if (writeFile)
        program.Dir.Write("banner1.dat", ImageBytes(50, 20, "PNG"));
    TfrmMain* form = program.CreateWindow();
    QVERIFY(Find<QWidget>(form, "panBanner")->isHidden());
    QVERIFY(program.Messages->Shown.isEmpty());
}

void tst_brand::centring()
{
    TBrandedProgram program;
    program.WriteBrand(BannerBrand("top.jpg"));
    program.Dir.Write("banner1.dat", ImageBytes(105, 40, "JPEG"));
    TfrmMain* form = program.CreateWindow();
    // The two widths are halved separately in whole numbers: 916 / 2 - 105 / 2 = 458 - 52 = 406,
    // where halving the difference would give 405. The top is (50 - 40) / 2 = 5. The window is not
    // shown, so no resize event arrives and CenterBanner() is called directly.
    Find<QWidget>(form, "panBanner")->resize(916, 50);
    Find<TBrandBar>(form, "BrandBar")->CenterBanner();
    QCOMPARE(Find<QLabel>(form, "imgBanner")->pos(), QPoint(406, 5));
    // The hidden player is centred too, by its own size.
    QCOMPARE(Find<QLabel>(form, "gifBanner")->x(), 458 - Find<QLabel>(form, "gifBanner")->width() / 2);
}

void tst_brand::clicksOpenTheBrandAddresses()
{
    TBrandedProgram program;
    // The placeholder in the address is replaced by the AffiliateID element, so a click must open
    // the address ending in 77.
    program.WriteBrand(Element("AffiliateURL", "https://acme.example/?aff=%%AFFILIATEID%%") +
                       Element("AffiliateID", "77") + Element("AppHelpURL", "https://acme.example/help") +
                       Element("Banner1", "top.png^https://acme.example/banner") +
                       Element("Link1", "Guide^https://acme.example/guide"));
    program.Dir.Write("banner1.dat", ImageBytes(60, 20, "PNG"));
    TfrmMain* form = program.CreateWindow();
    QVERIFY(program.Show());

    QTest::mouseClick(Find<QLabel>(form, "imgBanner"), Qt::LeftButton);
    QTRY_COMPARE(program.Opened(), QStringList{"https://acme.example/banner"});
    Find<QPushButton>(form, "btnmakemoney")->click();
    // value(1) gives an empty string while there is no second address yet, so the check can go on
    // trying until one arrives; at(1) would stop the program there.
    QTRY_COMPARE(program.Opened().value(1), QStringLiteral("https://acme.example/?aff=77"));
    Find<QToolButton>(form, "bsSkinSpeedButton2")->click();
    QTRY_COMPARE(program.Opened().value(2), QStringLiteral("https://acme.example/help"));
    // With a still picture the animated label is hidden and cannot be clicked, so its handler is
    // called directly. It opens the same banner address.
    Find<TBrandBar>(form, "BrandBar")->gifBannerClick();
    QTRY_COMPARE(program.Opened().value(3), QStringLiteral("https://acme.example/banner"));
    QTest::mouseClick(Find<TLinkLabel>(form, "lblLink1URL"), Qt::LeftButton);
    QTRY_COMPARE(program.Opened().value(4), QStringLiteral("https://acme.example/guide"));
    QVERIFY(program.Messages->Shown.isEmpty());
}

// Without a brand, Help and Make Money have no address: both open the program's own help page.
void tst_brand::unbrandedHelpAndMakeMoneyOpenTheHelpPage()
{
    // Declared before the program, so it is destroyed after it and the help page's folder lasts as
    // long as the window. Pointing the cache variable here keeps the page out of the user's real
    // cache.
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    TBrandedProgram program;
    TfrmMain* form = program.CreateWindow();
    Find<QToolButton>(form, "bsSkinSpeedButton2")->click();
    Find<QPushButton>(form, "btnmakemoney")->click();
    // Restored before the checks, because a failed check returns from the function at once and
    // would leave the later tests with a cache folder that has been deleted.
    qputenv("XDG_CACHE_HOME", oldCache);

    const QString helpPage = QUrl::fromLocalFile(cache.filePath("tst_brand/help.html")).toString();
    QCOMPARE(program.Opened(), (QStringList{helpPage, helpPage}));
    QVERIFY(QFile::exists(cache.filePath("tst_brand/help.html")));
    QVERIFY(program.Messages->Shown.isEmpty());
}

void tst_brand::f1OpensHelp()
{
    TBrandedProgram program;
    program.WriteBrand(Element("AppHelpURL", "https://acme.example/help"));
    TfrmMain* form = program.CreateWindow();
    QVERIFY(program.Show());
    // A window's shortcuts work only while it is the active window, and a test display may have no
    // window manager to make it so.
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_F1);
    QTRY_COMPARE(program.Opened(), QStringList{"https://acme.example/help"});
    QVERIFY(Find<QToolButton>(form, "bsSkinSpeedButton2")->toolTip().contains(QLatin1String("F1")));
    QVERIFY(program.Messages->Shown.isEmpty());
}

// Four kinds of address are tried, one for each place a brand can give one: a file address, a
// script, inline data and a bare path. A click on any of them opens nothing and shows one warning
// that quotes the address.
void tst_brand::unsafeBrandAddressesAreRefusedAndSaid()
{
    TBrandedProgram program;
    program.WriteBrand(Element("AffiliateURL", "file:///usr/share/applications/x.desktop") +
                       Element("AppHelpURL", "javascript:alert(1)") +
                       Element("Banner1", "top.png^data:text/html,<b>x</b>") +
                       Element("Link1", "Guide^/usr/bin/xterm"));
    program.Dir.Write("banner1.dat", ImageBytes(60, 20, "PNG"));
    TfrmMain* form = program.CreateWindow();
    QVERIFY(program.Show());

    Find<QPushButton>(form, "btnmakemoney")->click();
    Find<QToolButton>(form, "bsSkinSpeedButton2")->click();
    QTest::mouseClick(Find<QLabel>(form, "imgBanner"), Qt::LeftButton);
    QTest::mouseClick(Find<TLinkLabel>(form, "lblLink1URL"), Qt::LeftButton);
    QCOMPARE(program.Opened(), QStringList());
    // In the order of the clicks above, since message i is compared with address i.
    const QStringList refused = {"file:///usr/share/applications/x.desktop", "javascript:alert(1)",
                                 "data:text/html,<b>x</b>", "/usr/bin/xterm"};
    // A failed comparison returns here, so the loop below does not read past the end of the
    // messages.
    QCOMPARE(program.Messages->Shown.size(), refused.size());
    for (qsizetype i = 0; i < refused.size(); ++i) {
        QVERIFY2(program.Messages->Shown.at(i).Text.contains('"' + refused.at(i) + '"'),
                 qPrintable(program.Messages->Shown.at(i).Text));
        QCOMPARE(program.Messages->Shown.at(i).Kind, TMsgKind::Warning);
    }
}

// The expected list holds caption and address of the first link, then of the second, with empty
// strings for a link that is not there.
void tst_brand::links_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two links") << Element("Link1", "A^http://a/") + Element("Link2", "B^http://b/") << true
                               << QStringList{"A", "http://a/", "B", "http://b/"};
    QTest::newRow("one link") << Element("Link1", "A^http://a/") << true
                              << QStringList{"A", "http://a/", "", ""};
    QTest::newRow("no links") << Element("ApplicationName", "Acme") << false << QStringList{"", "", "", ""};
}

void tst_brand::links()
{
    QFETCH(QString, brand);
    QFETCH(bool, barShown);
    QFETCH(QStringList, expected);
    TBrandedProgram program;
    program.WriteBrand(brand);
    QSet<QString> firstCaptions;
    // Two links may come up in either order, so the window is started again until each caption has
    // been first once, at most 40 times. If both orders are equally likely, missing one in 40
    // starts has a chance of 1 in 2 to the 39th.
    for (int run = 0; run < 40 && (firstCaptions.size() < 2 || run < 2); ++run) {
        TfrmMain* form = program.CreateWindow();
        QCOMPARE(!Find<QWidget>(form, "panLinks")->isHidden(), barShown);
        QStringList shown = {
            Find<TLinkLabel>(form, "lblLink1URL")->text(), Find<TLinkLabel>(form, "lblLink1URL")->Url(),
            Find<TLinkLabel>(form, "lblLink2URL")->text(), Find<TLinkLabel>(form, "lblLink2URL")->Url()};
        firstCaptions.insert(shown.at(0));
        // Puts the pair back in brand order before comparing: B, its address, A, its address
        // becomes A, its address, B, its address.
        if (shown.at(0) == QLatin1String("B"))
            shown = {shown.at(2), shown.at(3), shown.at(0), shown.at(1)};
        QCOMPARE(shown, expected);
        // With fewer than two links there is no order to vary, so one start is enough.
        if (expected.at(2).isEmpty())
            break;
    }
    if (!expected.at(2).isEmpty())
        QCOMPARE(firstCaptions.size(), 2);
}

void tst_brand::skin_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("applied");
    const QString sheet = QStringLiteral("QWidget#frmMain { background: rgb(1, 2, 3); }");
    QTest::newRow("compressed style sheet") << SkinToFileContent(sheet) << true;
    QTest::newRow("plain style sheet") << sheet.toUtf8() << false;
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty. The content unpacks without error but is not text.
    QTest::newRow("compressed binary") << qCompress(QByteArray("\x00\xff\xfe\x80", 4)) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Padded with spaces to one byte over the limit. Spaces compress to very little, so the file
    // itself is small and only its unpacked size can be the reason for turning it down.
    QTest::newRow("unpacks beyond the cap")
        << qCompress(sheet.toUtf8().leftJustified(MaxSkinBytes + 1, ' ')) << false;
}

void tst_brand::skin()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, applied);
    TBrandedProgram program;
    program.WriteBrand(Element("ApplicationName", "Acme"));
    program.Dir.Write(BrandSkinFileName, content);
    program.CreateWindow();
    // Content that cannot be used leaves the design skin in force, and does so without a message.
    QCOMPARE(qApp->styleSheet(), applied ? SkinFromFileContent(content) : DesignSkin());
    // Were the design skin empty, the rows that expect it would also pass with no style sheet set
    // at all.
    QVERIFY(!DesignSkin().isEmpty());
    QVERIFY(program.Messages->Shown.isEmpty());
}

void tst_brand::icon()
{
    TBrandedProgram program;
    program.WriteBrand(Element("ApplicationName", "Acme"));
    program.Dir.Write(BrandIconFileName, ImageBytes(32, 32, "ICO"));
    program.CreateWindow();
    QCOMPARE(BrandSettings.IconFile, QStringLiteral("main.ico"));
    QVERIFY(!qApp->windowIcon().isNull());
    QCOMPARE(qApp->windowIcon().availableSizes().value(0), QSize(32, 32));
    program.Close();
    // The icon belongs to the application and survives the closed window, so the first start's
    // good icon would otherwise still be there for the last check.
    qApp->setWindowIcon(QIcon());
    program.Dir.Write(BrandIconFileName, "not an icon");
    program.CreateWindow();
    // The sizes are asked for because an icon made from a file that cannot be decoded need not be
    // null; it just has no picture to offer.
    QVERIFY(qApp->windowIcon().availableSizes().isEmpty());
}

// The banner is the one damaged part of an otherwise good brand. The start must report it once and
// still apply the title, link, skin and icon, load the projects and start the news timer.
void tst_brand::brokenBannerIsReportedAndStartUpGoesOn()
{
    TBrandedProgram program;
    program.WriteBrand(Element("ApplicationName", "Acme") + Element("Banner1", "broken.jpg^u") +
                       Element("Link1", "A^http://a/"));
    program.Dir.Write("banner1.dat", "this is not a picture");
    program.Dir.Write(BrandSkinFileName, SkinToFileContent("QWidget { color: rgb(9, 9, 9); }"));
    program.Dir.Write(BrandIconFileName, ImageBytes(16, 16, "ICO"));
    program.Dir.Write(ProjectsFileName, "^Alpha^\r\n");
    TfrmMain* form = program.CreateWindow();

    QCOMPARE(program.Messages->Shown.size(), 1);
    QVERIFY(program.Messages->Shown.at(0).Text.contains(QLatin1String("banner1.dat")));
    QCOMPARE(program.Messages->Shown.at(0).Kind, TMsgKind::Error);
    QCOMPARE(form->windowTitle(), QStringLiteral("Acme v2.0"));
    QVERIFY(Find<QWidget>(form, "panBanner")->isHidden());
    QVERIFY(!Find<QWidget>(form, "panLinks")->isHidden());
    QCOMPARE(Find<TLinkLabel>(form, "lblLink1URL")->text(), QStringLiteral("A"));
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: rgb(9, 9, 9); }"));
    QVERIFY(!qApp->windowIcon().availableSizes().isEmpty());
    QVERIFY(form->ProjectsLoaded());
    QCOMPARE(ProjectSelectorIn(form)->currentText(), QStringLiteral("Alpha"));
    QVERIFY(program.Dir.Exists("banner1.dat"));
    // The file name in the brand entry is only a name; no file of that name is written, even when
    // the picture fails.
    QVERIFY(!program.Dir.Exists("broken.jpg"));
    QVERIFY(Find<QTimer>(form, "Timer1")->isActive());
}

void tst_brand::aboutBoxIsBuiltAtEveryClick()
{
    TBrandedProgram program;
    program.WriteBrand(
        Element("ApplicationName", "Acme Submit") + Element("CopyrightYears", "2009-2024") +
        Element("CopyrightCompany", "Acme Ltd.") +
        JoinBrandLines({"<%%AboutText%%>First line", "Second line", "Third line<%%/AboutText%%>"}));
    TfrmMain* form = program.CreateWindow();

    // Holds copies of what a dialog showed, because the dialog is gone by the time the values are
    // compared.
    struct TSeen
    {
        QString Title, Name, Version, Copyright, Memo;
        int Lines = 0;
        bool Bold = false, ReadOnly = false;
        QSize Size;
    };
    QList<TSeen> seen;
    QList<QObject*> dialogs;
    // Runs inside the dialog's event loop, and its last click closes the dialog so that the
    // button's click() can return. If another window or none is active it records nothing, and the
    // count checked below comes out short.
    const auto inspectAndClose = [&] {
        auto* dialog = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogs.append(dialog);
        TSeen s;
        s.Title = dialog->windowTitle();
        s.Name = dialog->findChild<QLabel*>("lblProductName")->text();
        s.Bold = dialog->findChild<QLabel*>("lblProductName")->font().bold();
        s.Version = dialog->findChild<QLabel*>("lblProductVersion")->text();
        s.Copyright = dialog->findChild<QLabel*>("lblCopyright")->text();
        auto* memo = dialog->findChild<QPlainTextEdit*>("memAbout");
        s.Memo = memo->toPlainText();
        // The text document has one block per line, so 3 shows that the line breaks of the brand
        // text were kept as real ones.
        s.Lines = memo->document()->blockCount();
        s.ReadOnly = memo->isReadOnly();
        s.Size = dialog->size();
        seen.append(s);
        dialog->findChild<QPushButton*>("editAbout")->click();
    };

    // Queued before the click, which does not return until the dialog is closed.
    QTimer::singleShot(0, inspectAndClose);
    Find<QPushButton>(form, "btnAbout")->click();
    // Changes the settings in memory without restarting the window. A dialog that was kept and
    // shown again would still carry the old name.
    BrandSettings.ApplicationName = QStringLiteral("Renamed");
    QTimer::singleShot(0, inspectAndClose);
    Find<QPushButton>(form, "btnAbout")->click();

    // Checked before seen[0] and seen[1] are read, as the list is shorter when a dialog did not
    // appear.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].Title, QStringLiteral("About Acme Submit..."));
    QCOMPARE(seen[0].Name, QStringLiteral("Acme Submit"));
    QVERIFY(seen[0].Bold);
    QCOMPARE(seen[0].Version, QStringLiteral("Product Version: 2.0"));
    QCOMPARE(seen[0].Copyright, QStringLiteral("Copyright \u00a9 2009-2024 Acme Ltd."));
    QCOMPARE(seen[0].Memo, QStringLiteral("First line\nSecond line\nThird line"));
    QCOMPARE(seen[0].Lines, 3);
    QVERIFY(seen[0].ReadOnly);
    QCOMPARE(seen[0].Size, QSize(368, 211));
    // The second dialog is a new one that read the brand again.
    QCOMPARE(seen[1].Title, QStringLiteral("About Renamed..."));
    QCOMPARE(seen[1].Name, QStringLiteral("Renamed"));
    QCOMPARE(seen[1].Memo, seen[0].Memo);
    // Neither dialog stays behind as a child of the window, so repeated clicks do not pile them
    // up.
    QVERIFY(form->findChildren<TfrmAbout*>().isEmpty());
}

void tst_brand::welcomePageUntilThanks()
{
    TBrandedProgram program;
    const QString welcome = QStringLiteral("<html><body><h1>Welcome to Acme</h1></body></html>");
    // Welcome pages are read by number from 1 and end at the first gap: Welcome2 is missing, so
    // Welcome3 is not used.
    program.WriteBrand(Element("ApplicationName", "Acme") + Element("Welcome1", welcome) +
                       Element("Welcome3", "<p>never read</p>"));
    TfrmMain* form = program.CreateWindow();
    QCOMPARE(BrandSettings.WelcomePage, welcome);
    // The news timer waits while the welcome page is up, both before and after the window is
    // shown, and starts with the Thanks button.
    QVERIFY(!Find<QTimer>(form, "Timer1")->isActive());
    QVERIFY(program.Show());
    QCOMPARE(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->currentWidget()->objectName(),
             QStringLiteral("stsWelcome"));
    QCOMPARE(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->count(), 2);
    // The hidden tab bar leaves the button as the way from the welcome page to the main page,
    // although the tab widget holds both.
    QVERIFY(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->tabBar()->isHidden());
    QCOMPARE(program.Control<THtmlView>(QStringLiteral("prfWelcome"))->Html(), welcome);
    QVERIFY(!Find<QTimer>(form, "Timer1")->isActive());

    program.Control<QPushButton>(QStringLiteral("btnThanks"))->click();
    QCOMPARE(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->currentWidget()->objectName(),
             QStringLiteral("stsMain"));
    QVERIFY(Find<QTimer>(form, "Timer1")->isActive());
}

void tst_brand::noWelcomePage()
{
    TBrandedProgram program;
    // The numbering has to begin at 1, so a lone Welcome2 counts as no welcome page and the timer
    // runs from the start.
    program.WriteBrand(Element("ApplicationName", "Acme") + Element("Welcome2", "<p>after a gap</p>"));
    TfrmMain* form = program.CreateWindow();
    QVERIFY(Find<QTimer>(form, "Timer1")->isActive());
    QVERIFY(program.Show());
    // The page is not in the window at all, rather than present and hidden, which the tab count of
    // 1 confirms.
    QVERIFY(!program.Control<QWidget>("stsWelcome"));
    QCOMPARE(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->count(), 1);
    QCOMPARE(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->currentWidget()->objectName(),
             QStringLiteral("stsMain"));
    QVERIFY(program.Control<QTabWidget>(QStringLiteral("pgcPrinc"))->tabBar()->isHidden());
}

// Written out instead of using QTest's macro because the environment and the OpenGL sharing
// attribute must be set before the application object exists; set later, the attribute has no
// effect.
int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_brand test;
    // The result is the number of failed checks, so the process exits with 0 only when all tests
    // pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brand.moc"
