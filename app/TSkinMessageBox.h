#pragma once

#include "base/UMessages.h"

class QWidget;

// The message box the user sees: a QMessageBox over the main window.
class TSkinMessageBox : public TMessageDialog
{
public:
    explicit TSkinMessageBox(QWidget* owner) : FOwner(owner) {}
    TModalResult Show(const QString& text, TMsgKind kind, TMsgButtons buttons) override;
    int Choose(const QString& text, TMsgKind kind, const QStringList& answers, int defaultAnswer) override;

private:
    QWidget* FOwner;
};
