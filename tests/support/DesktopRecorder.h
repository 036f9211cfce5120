#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop's services, which the offscreen platform lacks: while it lives, every address
// handed to QDesktopServices::openUrl is written down instead of opened. Schemes the program must never
// hand over are listed too, so a slip shows up here instead of vanishing.
class TDesktopRecorder : public QObject
{
    Q_OBJECT

public:
    TDesktopRecorder()
    {
        for (const QString& scheme : Schemes())
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~TDesktopRecorder() override
    {
        for (const QString& scheme : Schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.append(url); }

private:
    static QStringList Schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                QStringLiteral("file"), QStringLiteral("data"),  QStringLiteral("javascript"),
                QStringLiteral("ftp"),  QStringLiteral("about")};
    }
};
