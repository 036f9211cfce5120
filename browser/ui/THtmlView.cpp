#include "browser/ui/THtmlView.h"

#include "browser/ui/UDesktopBrowser.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <functional>

namespace {

using TLinkOpener = std::function<void(const QUrl&)>;

// The text itself arrives as a data: address; of everything it refers to, only pictures are fetched.
class TPicturesOnly : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const bool text = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                          info.requestUrl().scheme() == QLatin1String("data");
        const bool picture = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
        if (!text && !picture)
            info.block(true);
    }
};

// Stands in for the new window a link asks for: its first navigation goes to the desktop's browser, and
// the page goes with it.
class TNewWindowCatcher : public QWebEnginePage
{
public:
    TNewWindowCatcher(TLinkOpener opener, QObject* parent)
        : QWebEnginePage(parent), FOpener(std::move(opener))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        FOpener(url);
        deleteLater();
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }

private:
    TLinkOpener FOpener;
};

// Shows the text the program gave and nothing else: a followed link goes to the desktop's browser, every
// other navigation (a refresh, a form, a frame) is refused.
class TDocumentPage : public QWebEnginePage
{
public:
    TDocumentPage(TLinkOpener opener, QObject* parent) : QWebEnginePage(parent), FOpener(std::move(opener))
    {
        using S = QWebEngineSettings;
        // clang-format off
        const std::pair<S::WebAttribute, bool> attributes[] = {
            {S::JavascriptEnabled,              false},
            {S::JavascriptCanOpenWindows,       false},
            {S::JavascriptCanAccessClipboard,   false},
            {S::JavascriptCanPaste,             false},
            {S::LocalStorageEnabled,            false},
            {S::PluginsEnabled,                 false},
            {S::PdfViewerEnabled,               false},
            {S::NavigateOnDropEnabled,          false},
            {S::HyperlinkAuditingEnabled,       false},
            {S::AutoLoadIconsForPage,           false},
            {S::AutoLoadImages,                 true},
        };
        // clang-format on
        for (const auto& [attribute, on] : attributes)
            settings()->setAttribute(attribute, on);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            FOpener(url);
            return false;
        }
        // Only the program loads a text into the view.
        return isMainFrame && type == NavigationTypeTyped;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new TNewWindowCatcher(FOpener, this); }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }

private:
    TLinkOpener FOpener;
};

} // namespace

THtmlView::THtmlView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

THtmlView::~THtmlView() = default;

QWebEngineView* THtmlView::View()
{
    if (!FView) {
        FView = new QWebEngineView(this);
        FView->setObjectName(objectName() + QStringLiteral("View"));
        auto* page = new TDocumentPage([this](const QUrl& url) { OpenLink(url); }, FView);
        // Made after the page, so the page goes first when the view is destroyed.
        page->setUrlRequestInterceptor(new TPicturesOnly(FView));
        FView->setPage(page);
        FView->setContextMenuPolicy(Qt::NoContextMenu);
        FView->setAcceptDrops(false);
        layout()->addWidget(FView);
    }
    return FView;
}

void THtmlView::SetHtml(const QString& html)
{
    FHtml = html;
    View()->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

void THtmlView::OpenLink(const QUrl& url)
{
    QString why;
    if (!OpenInDefaultBrowser(url.toString(), &why))
        emit LinkNotOpened(why);
}
