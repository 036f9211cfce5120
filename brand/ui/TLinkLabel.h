#pragma once

#include <QLabel>

// An underlined caption that gives its address when clicked; the owner opens it in the desktop's browser.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* parent = nullptr);
    void SetLink(const QString& caption, const QString& url);
    QString Url() const { return FUrl; }

signals:
    void linkClicked(const QString& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FUrl;
};
