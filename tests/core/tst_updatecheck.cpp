/*
 * Checks how update information is judged before a new version is offered. One test compares pairs
 * of version texts; the other signs information with a fresh key pair, spoils the information or
 * the key in the way its row names, and reads it against installed version 2.9. Qt Test fills the
 * table from the slot ending in _data, then runs the slot of the same name once per row, so column
 * names and types must agree with the QFETCH lines.
 */
#include "news/UUpdateCheck.h"
#include "news/UUpdateSigning.h"
#include "support/UpdateInfo.h"

#include <QTest>

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void versionsCompareAsDottedNumbers_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // Parts count as whole numbers: 10 is above 9, although 2.10 read as a decimal fraction
        // would be below 2.9.
        QTest::newRow("2.10 over 2.9") << "2.10"
                                       << "2.9" << true;
        QTest::newRow("2.9 over 2.10") << "2.9"
                                       << "2.10" << false;
        QTest::newRow("2.1 over 2.0") << "2.1"
                                      << "2.0" << true;
        QTest::newRow("equal") << "2.0"
                               << "2.0" << false;
        QTest::newRow("2.00 is 2.0") << "2.00"
                                     << "2.0" << false;
        // A missing part counts as zero, so dropping ".0" must not look like an update.
        QTest::newRow("2 is 2.0") << "2"
                                  << "2.0" << false;
        QTest::newRow("a third part") << "2.0.1"
                                      << "2.0" << true;
        QTest::newRow("older") << "1.9"
                               << "2.0" << false;
        QTest::newRow("3 over 2.99") << "3"
                                     << "2.99" << true;
        QTest::newRow("blanks around") << " 2.5 "
                                       << "2.4" << true;
        QTest::newRow("any version over a current text that is not one") << "0.1"
                                                                         << "dev" << true;
        // Texts that are not versions are never newer.
        QTest::newRow("empty") << ""
                               << "2.0" << false;
        QTest::newRow("letters") << "abc"
                                 << "2.0" << false;
        // Read with the comma as a dot this would be 2.1 and newer, so false shows that the text
        // is refused, not just compared.
        QTest::newRow("decimal comma") << "2,1"
                                       << "2.0" << false;
        QTest::newRow("group separator") << "1,000"
                                         << "2.0" << false;
        QTest::newRow("two dots in a row") << "3..1"
                                           << "2.0" << false;
        QTest::newRow("trailing dot") << "3."
                                      << "2.0" << false;
        // The current version is 0.1 here because ".5" read as 0.5 would beat it; against 2.0 the
        // row would give false either way.
        QTest::newRow("leading dot") << ".5"
                                     << "0.1" << false;
        QTest::newRow("sign") << "+3"
                              << "2.0" << false;
        QTest::newRow("infinite") << "inf"
                                  << "2.0" << false;
        QTest::newRow("exponent") << "1e60"
                                  << "2.0" << false;
        // 1234567890 still fits a 32-bit int and would beat 0, so it is the length of the part
        // that makes the text invalid.
        QTest::newRow("a part too long to be a number") << "2.1234567890"
                                                        << "2.0" << false;
    }
    void versionsCompareAsDottedNumbers()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerVersion(candidate, current), newer);
    }

    // Only information whose signature verifies offers anything; the reason goes with a refusal.
    void onlyAVerifiedFileOffers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        // Statuses pass through the table as int, because a column type must be known to Qt's
        // metatype system.
        const int offered = int(TUpdateCheckStatus::Offered);
        const int unverified = int(TUpdateCheckStatus::NotVerified);
        QTest::newRow("signed and newer") << "" << offered << "";
        QTest::newRow("signed and equal") << "equal" << int(TUpdateCheckStatus::UpToDate) << "";
        QTest::newRow("unsigned") << "unsigned" << unverified << "is not signed";
        QTest::newRow("changed after signing") << "forged" << unverified << "does not match";
        // The information is intact and the key is the wrong one; a signature check cannot tell
        // this from changed text, so the reason is the same.
        QTest::newRow("signed with another key") << "other key" << unverified << "does not match";
        QTest::newRow("no publisher key") << "no key" << unverified << "No valid publisher key";
        QTest::newRow("signed, version not a number") << "bad version" << unverified << "no version";
        QTest::newRow("empty answer") << "empty" << unverified << "is not signed";
    }
    void onlyAVerifiedFileOffers()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const TSigningKeyPair keys = GenerateSigningKeyPair();
        QByteArray publicKey = keys.PublicKey;
        // Against the installed 2.9, version 2.10 is newer and 2.0 is not. "2,5" gets a valid
        // signature, so that row can fail only on the version text.
        QByteArray info = SignedUpdateInfo(UpdateInfoBody(fault == QLatin1String("equal")         ? "2.0"
                                                          : fault == QLatin1String("bad version") ? "2,5"
                                                                                                  : "2.10"),
                                           keys.SecretKey);
        // These faults are applied after signing. "forged" edits the version but keeps the
        // signature made for 2.10.
        if (fault == QLatin1String("unsigned"))
            info = UpdateInfoBody("2.10");
        else if (fault == QLatin1String("forged"))
            info.replace("Version=2.10", "Version=2.11");
        else if (fault == QLatin1String("other key"))
            publicKey = GenerateSigningKeyPair().PublicKey;
        else if (fault == QLatin1String("no key"))
            publicKey.clear();
        else if (fault == QLatin1String("empty"))
            info.clear();

        const TUpdateOffer offer = ReadUpdateOffer(info, publicKey, QStringLiteral("2.9"));
        QCOMPARE(int(offer.Status), status);
        QVERIFY2(offer.Reason.contains(reason), qPrintable(offer.Reason));
        if (status == int(TUpdateCheckStatus::Offered))
            QCOMPARE(offer.VersionText, QStringLiteral("2.10"));
        // A failure text exists exactly when the status is NotVerified; being up to date is not a
        // failure.
        QCOMPARE(UpdateCheckFailureText(offer).isEmpty(), status != int(TUpdateCheckStatus::NotVerified));
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
