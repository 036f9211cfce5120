#include "browser/UAddresses.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <iterator>
#include <libpsl.h>

namespace {

enum TWhere
{
    InPane = 1,
    OnDesktop = 2
};

struct TSchemeRule
{
    const char* Scheme;
    int Where;
    bool NeedsHost;
};

// Every scheme not listed is opened nowhere.
// clang-format off
constexpr TSchemeRule SchemeRules[] = {
    // scheme    opened in             needs a host
    {"http",     InPane | OnDesktop,   true},
    {"https",    InPane | OnDesktop,   true},
    {"mailto",   OnDesktop,            false},
};
// clang-format on

// An address can be megabytes long; the message shows its start.
constexpr qsizetype ShownAddressLength = 120;

QUrl AddressOpenedIn(TWhere where, const QString& text)
{
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    if (!url.isValid())
        return {};
    const auto rule =
        std::find_if(std::begin(SchemeRules), std::end(SchemeRules),
                     [&url](const TSchemeRule& r) { return url.scheme() == QLatin1String(r.Scheme); });
    if (rule == std::end(SchemeRules) || !(rule->Where & where))
        return {};
    if (rule->NeedsHost ? url.host().isEmpty() : url.path().isEmpty())
        return {};
    return url;
}

QString ShownAddress(const QString& text)
{
    if (text.size() <= ShownAddressLength)
        return text;
    return text.left(ShownAddressLength) + QChar(0x2026);
}

} // namespace

QUrl PaneAddress(const QString& text)
{
    return AddressOpenedIn(InPane, text);
}

QUrl DesktopAddress(const QString& text)
{
    return AddressOpenedIn(OnDesktop, text);
}

QString RefusedPaneAddressText(const QString& owner, const QString& text)
{
    return QCoreApplication::translate(
               "UAddresses",
               "%1 has the address \"%2\", which is not opened: the browser opens only http and "
               "https addresses.")
        .arg(owner, ShownAddress(text));
}

QString RefusedDesktopAddressText(const QString& text)
{
    return QCoreApplication::translate(
               "UAddresses",
               "The address \"%1\" is not opened: only http, https and mailto addresses are handed "
               "to the desktop.")
        .arg(ShownAddress(text));
}

QString SiteOf(const QUrl& url)
{
    // The ASCII form of the host: lowered, international names in their xn-- spelling, which the list also
    // holds.
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return {};
    if (!QHostAddress(host).isNull() || host.startsWith(QLatin1Char('[')))
        return host;
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    const QByteArray ascii = host.toLatin1();
    const char* domain = list ? psl_registrable_domain(list, ascii.constData()) : nullptr;
    return domain ? QString::fromLatin1(domain) : host;
}

QString SiteDisplayName(const QString& site)
{
    // Only names whose top-level domain is known to keep look-alike letters apart are shown decoded.
    const QString shown = QUrl::fromAce(site.toLatin1());
    return shown.isEmpty() ? site : shown;
}
