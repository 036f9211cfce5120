/*
 * Sets up a complete update on one machine and runs the real updater against it. The fixture fills
 * a temporary program folder with the old files, signs a folder of new ones with a fresh key pair
 * and serves that folder over loopback. Run then builds an updater from Options and waits in the
 * event loop for its result. A test can change the program folder or the served information before
 * Run, and compare ReadFiles with the expected file map afterwards.
 */
#pragma once

#include "news/UPublish.h"
#include "support/EventWait.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "updater/UUpdater.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using TFiles = QMap<QString, QByteArray>;

// The started script leaves its version in started.txt beside itself. It writes a temporary name
// and renames it, so a test waiting for started.txt never reads it half written.
inline QByteArray QuillonScript(const char* version)
{
    return QByteArray("#!/bin/sh\necho ") + version + " > \"$(dirname \"$0\")/started.tmp\"\n" +
           "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n";
}

// The folder must end with "/", because the keys are appended to it as they stand.
inline void WriteFiles(const QString& folder, const TFiles& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = folder + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

// Every file of a folder, hidden ones included, by relative path.
inline TFiles ReadFiles(const QString& folder)
{
    TFiles files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Keys are relative, such as "lib/helper.txt", so the result compares directly with a map
        // like NewVersion.
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// A portable copy's folder: the user's projects and the marker beside the program.
inline const TFiles OldVersion{{"Quillon", QuillonScript("2.0")},
                               {"data.txt", "old data"},
                               {"lib/helper.txt", "old helper"},
                               {"Projects.dat", "^user's own^\r\n"},
                               {"portable.ini", ""}};
inline const TFiles NewVersion{{"Quillon", QuillonScript("2.1")},
                               {"data.txt", QByteArray(300000, 'n')},
                               {"lib/helper.txt", "new helper"},
                               {"docs/readme.txt", "added in 2.1"}};

// Runs an update to its end and gives its result: Start returns while the run goes on from the event loop.
inline TUpdateResult RunToEnd(TUpdater& updater)
{
    std::optional<TUpdateResult> result;
    // Connected before Start, because a run that fails at once emits Finished from inside Start.
    const QMetaObject::Connection finished = QObject::connect(
        &updater, &TUpdater::Finished, &updater, [&result](const TUpdateResult& r) { result = r; });
    updater.Start();
    const bool ended = WaitUntil([&result] { return result.has_value(); }, 120000);
    // The lambda refers to a local variable, so it must not outlive this call.
    QObject::disconnect(finished);
    if (!ended)
        qFatal("The update never ended.");
    return *result;
}

// An installed 2.0 in a temporary program folder and a signed 2.1 served over loopback.
struct TUpdaterFixture
{
    TTempProgramDir Program;
    QTemporaryDir Publisher;
    QTemporaryDir Update;
    TTestHttpServer Server;
    QByteArray PublicKey;
    QString UpdateDir;

    TUpdaterFixture(const QString& version = QStringLiteral("2.1"))
    {
        WriteFiles(Program.Path(), OldVersion);
        QFile::setPermissions(Program.File("Quillon"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        UpdateDir = Update.path() + QLatin1Char('/');
        WriteFiles(UpdateDir, NewVersion);
        QFile::setPermissions(UpdateDir + "Quillon", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The keys must exist before the signing below, and they stay in a folder of their own,
        // outside the one that is served.
        PublicKey = QByteArray::fromBase64(WriteSigningKeyPair(Publisher.path()).toLatin1());
        SignUpdateFolder(Update.path(), SecretKeyFile(), version, QStringLiteral("Quillon"));
        Server.ServeFolder(Update.path());
    }
    QString SecretKeyFile() const { return Publisher.path() + QStringLiteral("/update-secret.key"); }
    TUpdaterOptions Options() const
    {
        return {Program.Path(), Server.Url(QStringLiteral("/")), QStringLiteral("2.0"), PublicKey, 5000};
    }
    QByteArray Info() const { return ReadFiles(UpdateDir).value(QStringLiteral("mainappupdate.inf")); }
    void ServeInfo(const QByteArray& text)
    {
        TTestHttpServer::TResponse r;
        r.Body = text;
        Server.Route("/mainappupdate.inf", r);
    }
    TUpdateResult Run()
    {
        TUpdater updater(Options());
        return RunToEnd(updater);
    }
};
