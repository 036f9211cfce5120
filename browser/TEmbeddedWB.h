#pragma once

#include <QWidget>

// The embedded browser of the main window.
class TEmbeddedWB : public QWidget
{
    Q_OBJECT

public:
    explicit TEmbeddedWB(QWidget* parent = nullptr);
};
