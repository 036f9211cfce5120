#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmShortcuts;
}

// Help > Keyboard Shortcuts: every key of the window and what it does, in one table.
class TfrmShortcuts : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmShortcuts(QWidget* parent = nullptr);
    ~TfrmShortcuts() override;

private:
    std::unique_ptr<Ui::TfrmShortcuts> FUi;
};
