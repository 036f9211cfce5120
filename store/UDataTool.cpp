/*
 * Runs one command of the data tool and turns its outcome into an exit code. RunDataTool has the
 * arguments parsed into a TToolCommand, and Run then finds the pass phrase and encrypts, decrypts
 * or checks the source file. A bad decrypt status comes back as a return value and gets its own
 * message and exit code, while a thrown EQuillonError ends in RunDataTool as its message and
 * DataToolError. ParseArguments has to succeed first, because Run indexes the file list without
 * looking at its size.
 */
#include "store/UDataTool.h"

#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/USettings.h"
#include "store/UDataFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

struct TToolCommand
{
    QString Verb;
    QStringList Files;
    QString PassPhrase;
    // Tells an empty pass phrase given on purpose from none given; PassPhraseOf goes by this flag
    // and not by the text.
    bool HasPassPhrase = false;
    QString SettingsFile;
};

const char* const UsageText =
    QT_TRANSLATE_NOOP("UDataTool", "usage: quillon-data [--pass-phrase P | --settings FILE] encrypt IN OUT\n"
                                   "       quillon-data [--pass-phrase P | --settings FILE] decrypt IN OUT\n"
                                   "       quillon-data [--pass-phrase P | --settings FILE] check IN\n");

// Options may stand before, between or after the other words; the first word that is no option is
// the verb, the rest are files. "--pass-phrase x check a.dat" gives the verb "check" and one file,
// the number "check" wants. An option that comes last has no value and so falls through to the
// "--" test, which refuses it.
bool ParseArguments(const QStringList& arguments, TToolCommand& command)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--pass-phrase") && hasValue) {
            command.PassPhrase = arguments[++i];
            command.HasPassPhrase = true;
        } else if (argument == QLatin1String("--settings") && hasValue) {
            command.SettingsFile = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--"))) {
            return false;
        } else if (command.Verb.isEmpty()) {
            command.Verb = argument;
        } else {
            command.Files.append(argument);
        }
    }
    const qsizetype wanted = command.Verb == QLatin1String("check") ? 1 : 2;
    const bool knownVerb = command.Verb == QLatin1String("encrypt") ||
                           command.Verb == QLatin1String("decrypt") || command.Verb == QLatin1String("check");
    return knownVerb && command.Files.size() == wanted;
}

// An explicit pass phrase wins over a settings file. A settings file named by the user must exist,
// or a mistyped name would go on to Load; the default path is passed on without that test.
QByteArray PassPhraseOf(const TToolCommand& command)
{
    if (command.HasPassPhrase)
        return DataPassPhraseBytes(command.PassPhrase);
    if (!command.SettingsFile.isEmpty() && !QFile::exists(command.SettingsFile))
        throw EFileError(QCoreApplication::translate("UDataTool", "The settings file \"%1\" does not exist.")
                             .arg(command.SettingsFile));
    const QString path = command.SettingsFile.isEmpty() ? ProgramDir() + QLatin1String(SettingsFileName)
                                                        : command.SettingsFile;
    return DataPassPhraseBytes(TProgramSettings::Load(path).DataPassPhrase);
}

// Call it with a failed status: whatever is not WrongPassPhrase is reported as damage, Ok
// included.
int ReportFailure(TDecryptStatus status, const QString& source, QTextStream& err)
{
    if (status == TDecryptStatus::WrongPassPhrase) {
        err << QCoreApplication::translate(
                   "UDataTool", "%1: the pass phrase does not match this file (verifier check failed).\n")
                   .arg(source);
        return DataToolWrongPassPhrase;
    }
    err << QCoreApplication::translate(
               "UDataTool", "%1: the file is damaged or was changed (authentication code mismatch).\n")
               .arg(source);
    return DataToolDamaged;
}

// Writes the plain file only when the envelope is intact; otherwise no output file is left.
int Decrypt(const QString& source, const QString& target, const QByteArray& passPhrase, QTextStream& err)
{
    // A damaged file can still yield part of its content here, so the status is tested before
    // anything goes to the target.
    QByteArray plain;
    const TDecryptStatus status = ReadDataFileWith(source, plain, passPhrase);
    if (status != TDecryptStatus::Ok) {
        const int code = ReportFailure(status, source, err);
        err << QCoreApplication::translate("UDataTool", "Nothing was written to %1.\n").arg(target);
        return code;
    }
    WriteFileAtomically(target, plain);
    return DataToolOk;
}

int Run(const TToolCommand& command, QTextStream& out, QTextStream& err)
{
    // Found before any data file is opened, so a missing settings file or an overlong pass phrase
    // stops the command with the target untouched.
    const QByteArray passPhrase = PassPhraseOf(command);
    const QString& source = command.Files[0];
    if (command.Verb == QLatin1String("encrypt")) {
        EncryptDataFileWith(source, command.Files[1], passPhrase);
        return DataToolOk;
    }
    if (command.Verb == QLatin1String("decrypt"))
        return Decrypt(source, command.Files[1], passPhrase, err);
    // Only "check" gets this far, since ParseArguments refuses unknown verbs.
    const TDecryptStatus status = CheckDataFile(source, passPhrase);
    if (status != TDecryptStatus::Ok)
        return ReportFailure(status, source, err);
    out << source << ": OK\n";
    return DataToolOk;
}

} // namespace

int RunDataTool(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TToolCommand command;
    if (!ParseArguments(arguments, command)) {
        err << QCoreApplication::translate("UDataTool", UsageText);
        return DataToolUsage;
    }
    // Exceptions of other types are not turned into an exit code and reach the caller.
    try {
        return Run(command, out, err);
    } catch (const EQuillonError& error) {
        err << error.Message() << '\n';
        return DataToolError;
    }
}
