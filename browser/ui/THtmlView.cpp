#include "browser/ui/THtmlView.h"

#include "store/UUtils.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Stands in for the new window a link asks for: its first navigation goes to the desktop's browser, and
// the page goes with it.
class TNewWindowCatcher : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        OpenInDefaultBrowser(url.toString());
        deleteLater();
        return false;
    }
};

// Shows the given text and sends every followed link to the desktop's browser instead.
class TExternalLinksPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            OpenInDefaultBrowser(url.toString());
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new TNewWindowCatcher(this); }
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
        FView->setPage(new TExternalLinksPage(FView));
        FView->setContextMenuPolicy(Qt::NoContextMenu);
        layout()->addWidget(FView);
    }
    return FView;
}

void THtmlView::SetHtml(const QString& html)
{
    FHtml = html;
    View()->setHtml(html, QUrl(QStringLiteral("about:blank")));
}
