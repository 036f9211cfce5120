#include "news/UPublish.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// quillon-publish keygen OUTDIR
// quillon-publish sign FOLDER --key SECRETKEYFILE --version 2.1 [--name Quillon]
namespace {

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
    parser.setApplicationDescription(
        QStringLiteral("Makes the publisher's key pair and signs update folders."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("keygen OUTDIR | sign FOLDER"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Secret key file."),
                                 QStringLiteral("file"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Version, such as 2.1."),
                                     QStringLiteral("version"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Application name."),
                                  QStringLiteral("name"), QStringLiteral("Quillon"));
    parser.addOptions({key, version, name});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    try {
        if (args.size() == 2 && args[0] == QLatin1String("keygen")) {
            const QString publicKey = WriteSigningKeyPair(args[1]);
            std::printf("UpdatePublicKey=%s\n", qPrintable(publicKey));
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("sign") && parser.isSet(key) &&
            parser.isSet(version)) {
            const TUpdateManifest manifest =
                SignUpdateFolder(args[1], parser.value(key), parser.value(version), parser.value(name));
            std::printf("Signed %lld files for version %s.\n", static_cast<long long>(manifest.Files.size()),
                        qPrintable(manifest.Version));
            return 0;
        }
    } catch (const EQuillonError& error) {
        return Fail(error.Message());
    }
    parser.showHelp(2);
}
