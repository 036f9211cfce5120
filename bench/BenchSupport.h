#pragma once

#include "store/UGeneral.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// Peak resident memory of this process, in KiB (-1 where /proc cannot tell).
inline long PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The i-th directory of a made-up list of count: titles spread over the list, a few categories and types,
// numeric ranks, as a real list looks.
inline std::unique_ptr<TDDirectory> SampleDirectory(int i, int count)
{
    static const char* categories[] = {"Business", "arts", "Computers", "health", "Regional", "Shopping"};
    static const char* types[] = {"Free", "Paid", "Reciprocal"};
    auto d = std::make_unique<TDDirectory>();
    d->Title = QStringLiteral("Directory %1 %2").arg((i * 7919) % count).arg(i % 13 ? "Links" : "web");
    d->URL = QStringLiteral("http://dir%1.example.com/submit.php?cat=%2").arg(i).arg(i % 97);
    d->Category = QLatin1String(categories[(i * 31) % 6]);
    d->Type = QLatin1String(types[i % 3]);
    d->PageRank = QString::number((i * 13) % 10);
    d->AlexaRank = QString::number((i * 104729) % 5000000);
    return d;
}
