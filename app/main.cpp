#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "app/TQuitSignals.h"
#include "app/TSkinMessageBox.h"
#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "updater/UUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <cstdio>
#include <optional>

namespace {

int RefuseSecondCopy()
{
    const QString message =
        QCoreApplication::translate("Quillon", "Quillon is already running from this folder.");
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    TSkinMessageBox(nullptr).Show(message, TMsgKind::Information, TMsgButtons::Ok);
    return 1;
}

// An update stopped halfway (the Updater killed, the power lost) is finished or undone before anything reads
// the program's files, and the user is told which. The Updater holds the program folder's lock while it
// installs; a copy whose data folder is its program folder holds that lock already.
void RecoverInterruptedUpdate(TMessageDialog& messages)
{
    TInstallation installation(ProgramDir());
    if (!IsProgramDirWritable() || !installation.HasInterruptedInstall())
        return;
    std::optional<QLockFile> installing;
    if (DataDir() != ProgramDir()) {
        installing.emplace(ProgramDir() + QLatin1String(InstanceLockFileName));
        installing->setStaleLockTime(0);
        if (!installing->tryLock(0))
            return;
    }
    QString message;
    TMsgKind kind = TMsgKind::Information;
    try {
        message = installation.RecoverInterrupted().Message;
    } catch (const EQuillonError& error) {
        message = error.Message();
        kind = TMsgKind::Warning;
    }
    if (message.isEmpty())
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    messages.Show(message, kind, TMsgButtons::Ok);
}

} // namespace

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    // Logging out, shutting down or a closed terminal end the program the ordinary way, so the work of
    // the session is saved.
    TQuitSignals quitSignals;
    int quitSignal = 0;
    QObject::connect(&quitSignals, &TQuitSignals::Received, &app, [&quitSignal](int signalNumber) {
        quitSignal = signalNumber;
        QCoreApplication::exit(128 + signalNumber);
    });
    // Held while the program runs: a second copy on the same folder would write over this one's files,
    // and the updater waits for the files to be free. In a folder where nothing can be written no copy
    // can harm another, and a lock left there by a crash could never be cleared: no lock is needed.
    QDir().mkpath(DataDir());
    QLockFile running(DataDir() + QLatin1String(InstanceLockFileName));
    running.setStaleLockTime(0);
    if (!running.tryLock(0) && running.error() == QLockFile::LockFailedError && IsDataDirWritable())
        return RefuseSecondCopy();
    {
        TSkinMessageBox messages(nullptr);
        RecoverInterruptedUpdate(messages);
    }
    if (quitSignal != 0)
        return 128 + quitSignal;
    TfrmMain frmMain;
    // A signal taken while a start-up message was open ended only that message's loop.
    if (quitSignal != 0)
        return 128 + quitSignal;
    frmMain.show();
    return app.exec();
}
