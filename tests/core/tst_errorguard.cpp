/*
 * Connects handlers to a signal through the guard and makes them throw. The guard must pass the
 * signal's arguments on, turn an exception into one error message and let the emission carry on to
 * the next handler. A message dialog that only records its calls stands in for the screen.
 */
#include "base/UErrorGuard.h"

#include <QObject>
#include <QTest>

namespace {

// Keeps texts and kinds in two lists that grow together, so a second message for one failure would
// show as an extra entry.
class TCountingMessages : public TMessageDialog
{
public:
    TModalResult Show(const QString& text, TMsgKind kind, TMsgButtons) override
    {
        Texts.append(text);
        Kinds.append(kind);
        return mrOk;
    }
    QStringList Texts;
    QList<TMsgKind> Kinds;
};

} // namespace

class TestErrorGuard : public QObject
{
    Q_OBJECT

private slots:
    // A handler connected through the guard gets the signal's arguments; what it throws is shown once as an
    // error and stops at the guard.
    void failuresStopAtTheGuard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no failure") << "fine"
                                    << "";
        QTest::newRow("file error") << "file"
                                    << "Cannot write \"x\": No space left on device";
        QTest::newRow("any other exception") << "other"
                                             << "bad thing";
    }
    void failuresStopAtTheGuard()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        TCountingMessages messages;
        QObject sender;
        // Set before the handler throws, so it proves that the argument arrived even in the
        // failing rows.
        QString received;
        connect(&sender, &QObject::objectNameChanged, &sender, Guarded(messages, [&](const QString& value) {
            received = value;
            if (value == QLatin1String("file"))
                throw EFileError(QStringLiteral("Cannot write \"x\": No space left on device"));
            if (value == QLatin1String("other"))
                throw std::runtime_error("bad thing");
        }));
        int plainRuns = 0;
        // A handler without parameters must also fit the guard. It is connected second, and Qt
        // calls slots in connection order, so it runs only if the first one's exception did not
        // escape.
        connect(&sender, &QObject::objectNameChanged, &sender, Guarded(messages, [&] { ++plainRuns; }));

        // Emits objectNameChanged because the name differs from the empty one a new object has;
        // none of the rows uses an empty name.
        sender.setObjectName(name);

        QCOMPARE(received, name);
        QCOMPARE(plainRuns, 1);
        QCOMPARE(messages.Texts, shown.isEmpty() ? QStringList() : QStringList{shown});
        QCOMPARE(messages.Kinds, shown.isEmpty() ? QList<TMsgKind>() : QList<TMsgKind>{TMsgKind::Error});
    }
};

QTEST_GUILESS_MAIN(TestErrorGuard)
#include "tst_errorguard.moc"
