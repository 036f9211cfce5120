#pragma once

#include <QWidget>

class QWebEngineView;

// A read-only web view that is given an HTML text; links open in the user's default browser. The web
// engine is started only when there is something to show.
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

private:
    QString FHtml;
    QWebEngineView* FView = nullptr;
};
