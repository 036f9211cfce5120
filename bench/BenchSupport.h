#pragma once

#include "base/UDataDir.h"
#include "base/USettings.h"
#include "store/UStores.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Settings in dir that keep the program off the network: its update and home addresses lead nowhere.
// Settings already there are kept.
inline void WriteOfflineSettings(const QString& dir)
{
    QFile settings(dir + QLatin1Char('/') + QLatin1String(SettingsFileName));
    if (!settings.exists() && settings.open(QIODevice::WriteOnly))
        settings.write(
            "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\nBrowserHomeURL=http://127.0.0.1:9/\r\n");
}

// Makes dir the program folder of a portable copy, with offline settings, as the program sees it at start.
inline void UseOfflineProgramFolder(const QString& dir)
{
    WriteOfflineSettings(dir);
    QFile marker(dir + QLatin1Char('/') + QLatin1String(PortableMarkerFileName));
    if (!marker.exists() && marker.open(QIODevice::WriteOnly))
        marker.close();
    SetProgramDir(dir);
    ReloadProgramSettings();
}

// Keeps the window state the benchmark's windows save (sizes, columns, the project chosen) in dir, out of
// the user's own: for this process, and through the environment for the processes it starts.
inline void KeepWindowStateIn(const QString& dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
    SetWindowStateFileName(dir + QStringLiteral("/state.ini"));
}

// Resident memory of this process now, in KiB (-1 where /proc cannot tell).
inline long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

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
    d->SetCategory(QLatin1String(categories[(i * 31) % 6]));
    d->SetType(QLatin1String(types[i % 3]));
    d->SetPageRank(QString::number((i * 13) % 10));
    d->SetAlexaRank(QString::number((i * 104729) % 5000000));
    return d;
}

// Figures by name, one value per run.
using TFigures = QMap<QString, std::vector<double>>;

// Runs program (the benchmark itself, as a child) with the arguments and adds every "figure NAME VALUE"
// line it prints to figures; its other lines are printed after the prefix.
inline void RunFigureChild(const QString& program, const QStringList& arguments, int timeoutMs,
                           TFigures& figures, const char* prefix = "  ")
{
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(timeoutMs))
        child.kill();
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.value(0) == "figure")
            figures[QString::fromLatin1(parts.value(1))].push_back(parts.value(2).toDouble());
        else if (!line.isEmpty())
            std::printf("%s%s\n", prefix, line.constData());
    }
}

struct TStats
{
    double Min = 0, Median = 0, Max = 0;
};

inline TStats StatsOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}
