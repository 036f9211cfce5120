#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop until done() holds or timeoutMs pass; whether it held. Unlike QTest::qWaitFor, which
// sleeps between rounds, the loop handles each event as it comes, so a server in this process sends at
// its full rate while a request waits.
[[nodiscard]] inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}
