#include "brand/UBrandSettings.h"
#include "support/ModalDialogs.h"
#include "support/UpdaterFixture.h"
#include "updater/ui/FUpdater.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <optional>

namespace {

// Starts the window's update and waits for its end: the exit code Done gives. RunUpdate itself returns at
// once, and the window handles its input while the update runs.
int RunForm(TfrmUpdater& form)
{
    std::optional<int> code;
    const QMetaObject::Connection done =
        QObject::connect(&form, &TfrmUpdater::Done, &form, [&code](int exitCode) { code = exitCode; });
    form.RunUpdate();
    const bool ended = WaitUntil([&code] { return code.has_value(); }, 120000);
    QObject::disconnect(done);
    return ended ? *code : -1;
}

} // namespace

// The updater's window around a real update run against a loopback server.
class TestUpdaterWindow : public QObject
{
    Q_OBJECT

private slots:
    // A branded copy's updater carries the brand's name, in its caption and in what it says.
    void theBrandNamesTheUpdater()
    {
        TUpdaterFixture f;
        BrandSettings.ApplicationName = QStringLiteral("Acme Submit");
        const auto unbrand = qScopeGuard([] { BrandSettings = {}; });
        TUpdater updater(f.Options());
        TfrmUpdater form(updater);
        QCOMPARE(form.windowTitle(), QStringLiteral("Acme Submit Updater"));
        QCOMPARE(RunForm(form), 0);
        QVERIFY2(form.lblStep->text().startsWith(QLatin1String("Acme Submit was updated to version")),
                 qPrintable(form.lblStep->text()));
    }

    // However the user cancels, the run ends with nothing changed, no message, and the old program.
    void cancellingStartsTheOldProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape key") << "escape";
        QTest::newRow("window closed") << "close";
    }
    void cancellingStartsTheOldProgram()
    {
        QFETCH(QString, how);
        TUpdaterFixture f;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        f.Server.Route("/lib/helper.txt", silent);
        TUpdater updater(f.Options());
        TfrmUpdater form(updater);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.btnCancel->text(), QStringLiteral("Cancel"));
        QVERIFY(form.btnCancel->focusPolicy() & Qt::TabFocus);
        QTimer::singleShot(300, &form, [&] {
            if (how == QLatin1String("button"))
                form.btnCancel->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
        });
        QString message;
        TModalScript<QMessageBox> box([&](QMessageBox& shown) {
            message = shown.text();
            shown.accept();
        });

        QCOMPARE(RunForm(form), 1);

        QVERIFY2(!box.Ran, qPrintable(message));
        TFiles left = ReadFiles(f.Program.Path());
        left.remove(QStringLiteral("Quillon.lock"));
        QCOMPARE(left.value("data.txt"), OldVersion.value("data.txt"));
        QCOMPARE(left.value("lib/helper.txt"), OldVersion.value("lib/helper.txt"));
        QVERIFY(!left.contains(QStringLiteral("docs/readme.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(f.Program.Exists("started.txt"), 10000);
        QCOMPARE(f.Program.Read("started.txt"), QByteArray("2.0\n"));
    }

    // A server that stops answering ends the run at the time-out: the user reads why, and the old program
    // starts.
    void aServerThatStopsAnsweringEndsTheUpdate()
    {
        TUpdaterFixture f;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        f.Server.Route("/data.txt", silent);
        TUpdaterOptions options = f.Options();
        options.RequestTimeoutMs = 300;
        TUpdater updater(options);
        TfrmUpdater form(updater);
        form.show();
        QString message;
        TModalScript<QMessageBox> box([&](QMessageBox& shown) {
            message = shown.text();
            shown.accept();
        });

        // While the request hangs, the start has returned and the window takes a click: Cancel stays
        // pressable, and no message has come yet.
        std::optional<int> code;
        connect(&form, &TfrmUpdater::Done, &form, [&code](int exitCode) { code = exitCode; });
        form.RunUpdate();
        QVERIFY(updater.IsRunning());
        QVERIFY(WaitUntil(
            [&f] { return !f.Server.Requests.isEmpty() && f.Server.Requests.last().Path == "/data.txt"; },
            10000));
        QVERIFY(updater.IsRunning());
        QVERIFY(form.btnCancel->isEnabled());
        QVERIFY(!box.Ran);
        QVERIFY(WaitUntil([&code] { return code.has_value(); }, 60000));
        QCOMPARE(*code, 1);

        QVERIFY(box.Ran);
        QVERIFY2(message.contains(QStringLiteral("sent nothing for 0.3 seconds")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("left unchanged")));
        QCOMPARE(f.Program.Read("data.txt"), OldVersion.value("data.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(f.Program.Exists("started.txt"), 10000);
        QCOMPARE(f.Program.Read("started.txt"), QByteArray("2.0\n"));
    }
};

QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
