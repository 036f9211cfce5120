#include "store/UErrors.h"
#include "store/UUtils.h"

// Placeholder until the envelope lands: every encrypted file is refused.
TDecryptStatus DecryptDataFile(const QString& source, const QString&)
{
    throw EFileError(QStringLiteral("Cannot decrypt \"%1\": encryption is not built yet").arg(source));
}

void EncryptDataFile(const QString&, const QString& target)
{
    throw EFileError(QStringLiteral("Cannot encrypt \"%1\": encryption is not built yet").arg(target));
}
