// When a person's submit of a filled form counts as a sending: only with a proof that it went out.

#include "browser/USendingProof.h"

#include <QTest>

using TEvent = TSendingProof::TEvent;

namespace {

struct TStep
{
    TEvent Event;
    // Milliseconds on the row's own clock, handed to Happened with the event, so no test has to
    // wait for time to pass.
    qint64 AtMs;
};

} // namespace

// Stands outside the namespaces because the macro specialises a Qt template.
Q_DECLARE_METATYPE(QList<TStep>)

class TestSendingProof : public QObject
{
    Q_OBJECT

private slots:
    void aSubmitCountsOnlyWithItsProof_data();
    void aSubmitCountsOnlyWithItsProof();
};

void TestSendingProof::aSubmitCountsOnlyWithItsProof_data()
{
    QTest::addColumn<QList<TStep>>("steps");
    QTest::addColumn<QList<bool>>("sent"); // what each step answers

    // The two limits come from the class, but the fixed times below lean on them too: 800 has to
    // lie within ProofAfterMs and 30 within ProofBeforeMs.
    constexpr qint64 after = TSendingProof::ProofAfterMs;
    constexpr qint64 before = TSendingProof::ProofBeforeMs;
    QTest::newRow("the browser sends the form")
        << QList<TStep>{{TEvent::PersonSubmitted, 0}, {TEvent::FormNavigation, 5}}
        << QList<bool>{false, true};
    QTest::newRow("the page checks it and calls submit() itself")
        << QList<TStep>{{TEvent::PersonSubmitted, 0}, {TEvent::FormNavigation, 800}}
        << QList<bool>{false, true};
    QTest::newRow("the page sends it through fetch")
        << QList<TStep>{{TEvent::PersonSubmitted, 0}, {TEvent::ScriptPost, 40}} << QList<bool>{false, true};
    // The order may be reversed; the answer is true at the step that completes the pair, here the
    // submit.
    QTest::newRow("the navigation is heard before the page's word")
        << QList<TStep>{{TEvent::FormNavigation, 0}, {TEvent::PersonSubmitted, 30}}
        << QList<bool>{false, true};
    QTest::newRow("the page holds it back: nothing follows")
        << QList<TStep>{{TEvent::PersonSubmitted, 0}} << QList<bool>{false};
    // One millisecond past the limit, so the row still holds when the limit is changed.
    QTest::newRow("a proof too late")
        << QList<TStep>{{TEvent::PersonSubmitted, 0}, {TEvent::ScriptPost, after + 1}}
        << QList<bool>{false, false};
    QTest::newRow("a proof long before")
        << QList<TStep>{{TEvent::FormNavigation, 0}, {TEvent::PersonSubmitted, before + 1}}
        << QList<bool>{false, false};
    // The submit of another form ends the wait of the first one. The navigation 5 ms later belongs
    // to the search and proves nothing for the held form.
    QTest::newRow("held back, then the search beside it is sent")
        << QList<TStep>{{TEvent::PersonSubmitted, 0},
                        {TEvent::OtherSubmit, 3000},
                        {TEvent::FormNavigation, 3005}}
        << QList<bool>{false, false, false};
    // The post at 10 uses the submit up, so the navigation at 20 finds none waiting.
    QTest::newRow("one sending is proven once")
        << QList<TStep>{{TEvent::PersonSubmitted, 0}, {TEvent::ScriptPost, 10}, {TEvent::FormNavigation, 20}}
        << QList<bool>{false, true, false};
    QTest::newRow("sent twice, proven twice") << QList<TStep>{{TEvent::PersonSubmitted, 0},
                                                              {TEvent::FormNavigation, 5},
                                                              {TEvent::PersonSubmitted, 20000},
                                                              {TEvent::FormNavigation, 20005}}
                                              << QList<bool>{false, true, false, true};
}

void TestSendingProof::aSubmitCountsOnlyWithItsProof()
{
    QFETCH(QList<TStep>, steps);
    QFETCH(QList<bool>, sent);
    // One object takes the whole row, since each answer depends on the events before it; a new row
    // starts without any.
    TSendingProof proof;
    QList<bool> answers;
    for (const TStep& step : steps)
        answers.append(proof.Happened(step.Event, step.AtMs));
    QCOMPARE(answers, sent);
}

QTEST_GUILESS_MAIN(TestSendingProof)
#include "tst_sendingproof.moc"
