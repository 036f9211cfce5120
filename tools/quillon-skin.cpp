// Packs a Qt style sheet into the skin file a brand ships as "mainskin.dat", and unpacks one again.

#include "base/UErrors.h"
#include "base/UFiles.h"
#include "brand/UBrandReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

namespace {

// Exit code 2 means a wrong command line, while 1 means that the work itself failed.
int Usage()
{
    QTextStream(stderr)
        << "Usage:\n"
           "  quillon-skin pack STYLE.qss mainskin.dat     compress a style sheet into a skin file\n"
           "  quillon-skin unpack mainskin.dat STYLE.qss   write a skin file's style sheet out\n";
    return 2;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

// Every check comes before the write, so a source that is refused leaves an existing target
// untouched.
void Pack(const QString& source, const QString& target)
{
    const QByteArray bytes = ReadAll(source);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to a QString. hasError therefore has
    // to be asked after this line, and the type must stay QString: with auto nothing would be
    // decoded yet.
    const QString styleSheet = decoder(bytes);
    if (decoder.hasError())
        throw EQuillonError(QStringLiteral("\"%1\" is not UTF-8 text").arg(source));
    const QByteArray content = SkinToFileContent(styleSheet);
    // Quillon ignores a skin file it cannot read back, so refuse to make one.
    if (SkinFromFileContent(content).isEmpty())
        throw EQuillonError(QStringLiteral("\"%1\" holds no style sheet").arg(source));
    WriteFileAtomically(target, content);
}

void Unpack(const QString& source, const QString& target)
{
    // An empty result stands for failure here, the same test Pack makes before it writes.
    const QString styleSheet = SkinFromFileContent(ReadAll(source));
    if (styleSheet.isEmpty())
        throw EQuillonError(QStringLiteral("\"%1\" is not a skin file").arg(source));
    // Written as UTF-8, the encoding Pack demands, so the style sheet can be edited and packed
    // again.
    WriteFileAtomically(target, styleSheet.toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the program name, three arguments remain: the command, the source and the target.
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return Usage();
    try {
        if (args.at(0) == QLatin1String("pack"))
            Pack(args.at(1), args.at(2));
        else if (args.at(0) == QLatin1String("unpack"))
            Unpack(args.at(1), args.at(2));
        else
            return Usage();
    } catch (const EQuillonError& error) {
        QTextStream(stderr) << "quillon-skin: " << error.Message() << '\n';
        return 1;
    }
    return 0;
}
