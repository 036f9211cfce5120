#pragma once

#include <QWidget>

class QUrl;
class QWebEngineView;

// A read-only web view that is given an HTML text: the welcome page and the news bodies, which come from a
// reseller (the news over plain HTTP). The text is shown as a document only: no script runs, nothing opens
// by itself, no frame loads, nothing but pictures is fetched, and the view never goes anywhere else. A link
// the user follows goes to the desktop's browser. The web engine is started only when there is something
// to show.
class THtmlView : public QWidget
{
    Q_OBJECT

public:
    explicit THtmlView(QWidget* parent = nullptr);
    ~THtmlView() override;
    void SetHtml(const QString& html);
    QString Html() const { return FHtml; }
    // The engine view, created on first use.
    QWebEngineView* View();

signals:
    // A followed link that was not opened, with the reason for the user.
    void LinkNotOpened(const QString& message);

private:
    void OpenLink(const QUrl& url);

    QString FHtml;
    QWebEngineView* FView = nullptr;
};
