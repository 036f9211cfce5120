/*
 * Makes the publisher's key files and signs a folder of files for release. Signing runs in one
 * direction: check the version, read the secret key, collect and sort the relative paths, describe
 * them one by one, sign the manifest, and write the information file last. A problem at any step
 * throws, so an information file already in the folder stays as it was until the new one is
 * complete.
 */
#include "news/UPublish.h"

#include "base/UFiles.h"
#include "base/USafeSave.h"
#include "news/UUpdateCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

void WriteKeyFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    // The rights are set before the first byte of the key is written.
    TSafeSave file(path, permissions);
    file.Write(text);
    file.Commit();
}

QByteArray ReadSecretKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EUpdateError(
            QCoreApplication::translate("UPublish", "The secret key file \"%1\" could not be read.")
                .arg(path));
    // The text still carries the line end that WriteSigningKeyPair puts after the Base64. An empty
    // result from DecodeKey is taken as "not a key".
    const QByteArray key = DecodeKey(QString::fromLatin1(file.readAll()), SecretKeySize);
    if (key.isEmpty())
        throw EUpdateError(
            QCoreApplication::translate("UPublish", "\"%1\" does not hold a secret key.").arg(path));
    return key;
}

TUpdateFile DescribeFile(const QString& folder, const QString& path)
{
    // The manifest gets the path relative to the folder, while the digest, size and executable
    // mark are read through the full path. One refused file throws and so stops the whole signing.
    const QFileInfo info(QDir(folder).filePath(path));
    if (info.isSymLink())
        throw EUpdateError(QCoreApplication::translate(
                               "UPublish", "\"%1\" is a symbolic link; only plain files can be published.")
                               .arg(path));
    if (!IsSafeUpdatePath(path))
        throw EUpdateError(
            QCoreApplication::translate("UPublish", "\"%1\" is not a name an update may carry.").arg(path));
    return {path, Sha256OfFile(info.filePath()), info.size(), info.isExecutable()};
}

} // namespace

QString WriteSigningKeyPair(const QString& outDir)
{
    if (!QDir().mkpath(outDir))
        throw EUpdateError(
            QCoreApplication::translate("UPublish", "The folder \"%1\" could not be made.").arg(outDir));
    const TSigningKeyPair pair = GenerateSigningKeyPair();
    WriteKeyFile(QDir(outDir).filePath(QStringLiteral("update-secret.key")), pair.SecretKey.toBase64() + '\n',
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteKeyFile(QDir(outDir).filePath(QStringLiteral("update-public.key")), pair.PublicKey.toBase64() + '\n',
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadOther);
    return QString::fromLatin1(pair.PublicKey.toBase64());
}

TUpdateManifest SignUpdateFolder(const QString& folderName, const QString& secretKeyFile,
                                 const QString& version, const QString& name)
{
    // Made absolute once, so the paths the iterator gives and the folder they are made relative to
    // share one base.
    const QString folder = QFileInfo(folderName).absoluteFilePath();
    if (!IsVersionText(version))
        throw EUpdateError(
            QCoreApplication::translate("UPublish", "\"%1\" is not a version number such as 2.1.")
                .arg(version));
    const QByteArray secretKey = ReadSecretKey(secretKeyFile);
    QStringList paths;
    // Hidden and system entries are asked for too, so they are listed or refused with an error
    // instead of being left out in silence.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        // The information file cannot hold its own digest, and one from an earlier signing may
        // still lie here. The whole relative path is compared, so "sub/mainappupdate.inf" is
        // listed like any other file.
        if (path != QLatin1String(UpdateInfoFileName))
            paths.append(path);
    }
    // The iterator promises no order; sorting gives the same files the same order in the manifest
    // on every run.
    std::sort(paths.begin(), paths.end());
    if (paths.isEmpty())
        throw EUpdateError(
            QCoreApplication::translate("UPublish", "The folder \"%1\" holds no files.").arg(folder));
    TUpdateManifest manifest{name, version, {}};
    for (const QString& path : paths)
        manifest.Files.append(DescribeFile(folder, path));
    const QByteArray text = SignManifest(manifest, secretKey);
    WriteFileAtomically(QDir(folder).filePath(QLatin1String(UpdateInfoFileName)), text);
    return manifest;
}
