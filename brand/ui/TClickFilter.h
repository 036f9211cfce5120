#pragma once

#include <QObject>

// Turns a left-button click on the watched widgets into a signal, for controls that have no click of
// their own (the banner labels).
class TClickFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void clicked(QObject* source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
