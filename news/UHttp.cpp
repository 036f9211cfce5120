#include "news/UHttp.h"

// Placeholder until the client lands: every request fails.
THttpClient::THttpClient(QObject* parent) : QObject(parent) {}
THttpClient::~THttpClient() = default;

void THttpClient::Get(const QString& url, QIODevice&)
{
    throw EHttpError(QStringLiteral("No HTTP client yet: %1").arg(url));
}

QByteArray THttpClient::PostMultipart(const QString& url, const QList<THttpField>&)
{
    throw EHttpError(QStringLiteral("No HTTP client yet: %1").arg(url));
}

void THttpClient::Disconnect() {}

bool THttpClient::Busy() const
{
    return false;
}
