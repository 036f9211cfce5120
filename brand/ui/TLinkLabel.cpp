/*
 * Emits the address last given to SetLink when the left button is released over the label.
 */
#include "brand/ui/TLinkLabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    // font() gives a copy, so the underline shows only once setFont hands it back.
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // The desktop's link colour, which a dark palette makes light.
    setForegroundRole(QPalette::Link);
}

void TLinkLabel::SetLink(const QString& caption, const QString& url)
{
    setText(caption);
    FUrl = url;
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit linkClicked(FUrl);
}
