#pragma once

#include "ui_FAbout.h"

#include <QDialog>

// The about box (FAbout.ui): the brand's name, the program version, the copyright line and the brand's
// text. It carries no product or company text of its own and reads the brand only when it is built.
class TfrmAbout : public QDialog, private Ui::TfrmAbout
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    void FormCreate();
    void editAboutClick();
};
