#pragma once

#include <QPushButton>

// A push button at least as large as its design size (baseSize), and larger when its caption needs it: a
// long or translated caption is never cut. A minimum size would not do: the layouts let a button shrink to
// its minimum size, down through its caption.
class TCaptionButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo(baseSize()); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};
