#include "news/UUpdateCheck.h"

#include <QTest>

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void versionNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("expected");
        QTest::newRow("plain") << "2.1" << 2.1f;
        QTest::newRow("trailing zero") << "2.10" << 2.1f;
        QTest::newRow("whole") << "3" << 3.0f;
        QTest::newRow("blanks around") << " 2.5 " << 2.5f;
        QTest::newRow("empty") << "" << 0.0f;
        QTest::newRow("letters") << "abc" << 0.0f;
        QTest::newRow("decimal comma") << "2,1" << 0.0f;
        QTest::newRow("group separator") << "1,000" << 0.0f;
        QTest::newRow("two points") << "2.1.3" << 0.0f;
        QTest::newRow("infinite") << "inf" << 0.0f;
        QTest::newRow("not a number") << "nan" << 0.0f;
        QTest::newRow("too large for 32 bits") << "1e60" << 0.0f;
    }
    void versionNumber()
    {
        QFETCH(QString, text);
        QFETCH(float, expected);
        QCOMPARE(VersionNumber(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
