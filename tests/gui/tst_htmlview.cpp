// The read-only HTML view of the welcome page and the news bodies: whatever link the user follows, the
// address goes to the desktop's browser and the view keeps its text.

#include "app/TQuillonApplication.h"
#include "browser/ui/THtmlView.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

class TestHtmlView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followedLinksOpenInTheDesktopBrowser_data();
    void followedLinksOpenInTheDesktopBrowser();

private:
    QString Opened() const;

    QTemporaryDir FBin;
    QByteArray FOldPath;
};

void TestHtmlView::initTestCase()
{
    // A stand-in for the desktop's opener that writes down the address it was given.
    const QString opener = FBin.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n")
                     .arg(FBin.filePath(QStringLiteral("opened.txt")))
                     .toUtf8());
    script.close();
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FOldPath = qgetenv("PATH");
    qputenv("PATH", FBin.path().toUtf8() + ':' + FOldPath);
}

void TestHtmlView::cleanupTestCase()
{
    qputenv("PATH", FOldPath);
}

QString TestHtmlView::Opened() const
{
    QFile file(FBin.filePath(QStringLiteral("opened.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestHtmlView::followedLinksOpenInTheDesktopBrowser_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("same window") << QString();
    QTest::newRow("new window") << QStringLiteral("_blank");
}

void TestHtmlView::followedLinksOpenInTheDesktopBrowser()
{
    QFETCH(QString, target);
    QFile::remove(FBin.filePath(QStringLiteral("opened.txt")));
    THtmlView view;
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString html =
        QStringLiteral("<html><body style='margin:0'><a href='https://reseller.example/guide' target='%1' "
                       "style='display:block;width:300px;height:80px'>Read the guide</a></body></html>")
            .arg(target);
    QSignalSpy loaded(view.View(), &QWebEngineView::loadFinished);
    view.SetHtml(html);
    QVERIFY(loaded.wait(15000));

    QWidget* surface = view.View()->focusProxy();
    QVERIFY(surface);
    // The text may not have been drawn yet when its load finishes: click until the link answers.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
        if (QTest::qWaitFor([this] { return !Opened().isEmpty(); }, 1000))
            break;
    }
    QCOMPARE(Opened(), QStringLiteral("https://reseller.example/guide"));
    QCOMPARE(view.View()->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(view.Html(), html);
}

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    TestHtmlView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmlview.moc"
