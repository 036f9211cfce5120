// The read-only HTML view of the welcome page and the news bodies: a followed link goes to the desktop's
// browser and the view keeps its text; the text itself runs nothing, opens nothing and fetches nothing but
// its pictures.

#include "app/TQuillonApplication.h"
#include "browser/ui/THtmlView.h"
#include "support/DesktopRecorder.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QByteArray PngPicture()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A shown view whose text has finished loading.
class TShownView
{
public:
    explicit TShownView(const QString& html)
    {
        View.resize(400, 300);
        View.show();
        QSignalSpy loaded(View.View(), &QWebEngineView::loadFinished);
        View.SetHtml(html);
        Loaded = loaded.wait(15000);
    }

    // The text may not have been drawn yet when its load finishes: click until done() says so.
    template <typename TDone> bool ClickUntil(const QPoint& at, TDone done)
    {
        QWidget* surface = View.View()->focusProxy();
        for (int attempt = 0; surface && attempt < 20; ++attempt) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            if (QTest::qWaitFor(done, 1000))
                return true;
        }
        return false;
    }

    THtmlView View;
    bool Loaded = false;
};

QString LinkText(const QString& href, const QString& target = {})
{
    return QStringLiteral("<html><body style='margin:0'><a href='%1' target='%2' "
                          "style='display:block;width:300px;height:80px'>Read the guide</a></body></html>")
        .arg(href, target);
}

} // namespace

class TestHtmlView : public QObject
{
    Q_OBJECT

private slots:
    void followedLinksOpenInTheDesktopBrowser_data();
    void followedLinksOpenInTheDesktopBrowser();
    void refusedLinkIsSaid();
    void textRunsNothingAndFetchesOnlyPictures();
};

void TestHtmlView::followedLinksOpenInTheDesktopBrowser_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("same window") << QString();
    QTest::newRow("new window") << QStringLiteral("_blank");
}

void TestHtmlView::followedLinksOpenInTheDesktopBrowser()
{
    QFETCH(QString, target);
    TDesktopRecorder desktop;
    const QString html = LinkText(QStringLiteral("https://reseller.example/guide"), target);
    TShownView shown(html);
    QVERIFY(shown.Loaded);
    QVERIFY(shown.ClickUntil(QPoint(20, 20), [&desktop] { return !desktop.Opened.isEmpty(); }));
    QCOMPARE(desktop.Opened, QList<QUrl>{QUrl(QStringLiteral("https://reseller.example/guide"))});
    QCOMPARE(shown.View.View()->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(shown.View.Html(), html);
}

void TestHtmlView::refusedLinkIsSaid()
{
    TDesktopRecorder desktop;
    TShownView shown(LinkText(QStringLiteral("file:///usr/share/applications/x.desktop")));
    QVERIFY(shown.Loaded);
    QSignalSpy refused(&shown.View, &THtmlView::LinkNotOpened);
    QVERIFY(shown.ClickUntil(QPoint(20, 20), [&refused] { return !refused.isEmpty(); }));
    QVERIFY(refused.first().first().toString().contains(
        QStringLiteral("file:///usr/share/applications/x.desktop")));
    QVERIFY(desktop.Opened.isEmpty());
    QCOMPARE(shown.View.View()->url(), QUrl(QStringLiteral("about:blank")));
}

// A news body that tries everything a page can do by itself: script, a pop-up, moving the view elsewhere,
// frames, plug-ins, style sheets and a refresh. Only its pictures may be asked for.
void TestHtmlView::textRunsNothingAndFetchesOnlyPictures()
{
    TTestHttpServer server;
    TTestHttpServer::TResponse picture;
    picture.Body = PngPicture();
    picture.ContentType = "image/png";
    server.Route("/picture.png", picture);
    TDesktopRecorder desktop;

    const QString html =
        QStringLiteral(
            "<html><head><title>news</title>"
            "<meta http-equiv='refresh' content='0;url=%1/refresh'>"
            "<link rel='stylesheet' href='%1/style.css'><link rel='prefetch' href='%1/prefetch'>"
            "</head><body><p>Big news</p><img id='picture' src='%1/picture.png'>"
            "<script>document.title = 'ran'; fetch('%1/script'); window.open('%1/popup');"
            "location.href = '%1/navigated';</script>"
            "<script src='%1/external.js'></script>"
            "<img src='%1/broken.png' onerror=\"document.title = 'ran'; location.href = '%1/onerror'\">"
            "<iframe src='%1/frame'></iframe><iframe srcdoc=\"<script>parent.document.title='ran'</script>\">"
            "</iframe><object data='%1/object'></object><embed src='%1/embed'>"
            "<a id='pinged' href='%1/link' ping='%1/ping'>link</a>"
            "</body></html>")
            .arg(server.Url(QString()));
    TShownView shown(html);
    QVERIFY(shown.Loaded);
    QTRY_VERIFY_WITH_TIMEOUT(server.Requests.size() >= 2, 10000);
    QTest::qWait(2000); // a refresh, a timer or a late frame would ask by now

    QStringList asked;
    for (const TTestHttpServer::TRequest& request : server.Requests)
        asked.append(QString::fromUtf8(request.Path));
    asked.sort();
    QCOMPARE(asked, (QStringList{QStringLiteral("/broken.png"), QStringLiteral("/picture.png")}));
    QVERIFY(desktop.Opened.isEmpty());
    QCOMPARE(shown.View.View()->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(shown.View.View()->title(), QStringLiteral("news"));
}

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    TestHtmlView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmlview.moc"
