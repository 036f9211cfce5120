/*
 * Command-line front end that either writes a signing key pair and prints the public key, or signs
 * an update folder and prints a summary. Results go to standard output and errors to standard
 * error. The exit code is 0 on success, 1 when the work throws an EQuillonError and 2 when the
 * arguments fit neither command.
 */
#include "news/UPublish.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// quillon-publish keygen OUTDIR
// quillon-publish sign FOLDER --key SECRETKEYFILE --version 2.1 [--name Quillon]
namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("quillon-publish", text);
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "quillon-publish: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(Tr("Makes the publisher's key pair and signs update folders."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), Tr("keygen OUTDIR | sign FOLDER"));
    const QCommandLineOption key(QStringLiteral("key"), Tr("Secret key file."), Tr("file"));
    const QCommandLineOption version(QStringLiteral("version"), Tr("Version, such as 2.1."), Tr("version"));
    const QCommandLineOption name(QStringLiteral("name"), Tr("Application name."), Tr("name"),
                                  QStringLiteral("Quillon"));
    parser.addOptions({key, version, name});
    // Answers --help and unknown options by itself and ends the program, so the code below sees
    // only options that parsed.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    try {
        if (args.size() == 2 && args[0] == QLatin1String("keygen")) {
            const QString publicKey = WriteSigningKeyPair(args[1]);
            std::printf("UpdatePublicKey=%s\n", qPrintable(publicKey));
            return 0;
        }
        // --key and --version have no default, so a call without either falls through to the help
        // text; --name falls back to "Quillon".
        if (args.size() == 2 && args[0] == QLatin1String("sign") && parser.isSet(key) &&
            parser.isSet(version)) {
            const TUpdateManifest manifest =
                SignUpdateFolder(args[1], parser.value(key), parser.value(version), parser.value(name));
            std::printf(
                "%s\n",
                qPrintable(
                    Tr("Signed %1 files for version %2.").arg(manifest.Files.size()).arg(manifest.Version)));
            return 0;
        }
    } catch (const EQuillonError& error) {
        return Fail(error.Message());
    }
    // showHelp ends the process with this code and does not return.
    parser.showHelp(2);
}
