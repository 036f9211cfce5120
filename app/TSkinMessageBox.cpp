#include "app/TSkinMessageBox.h"

#include "brand/UBrandSettings.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon IconOfKind(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning:
        return QMessageBox::Warning;
    case TMsgKind::Error:
        return QMessageBox::Critical;
    case TMsgKind::Information:
        return QMessageBox::Information;
    case TMsgKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

TModalResult TSkinMessageBox::Show(const QString& text, TMsgKind kind, TMsgButtons buttons)
{
    QMessageBox box(
        IconOfKind(kind), ProgramDisplayName(), text,
        buttons == TMsgButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, FOwner);
    box.setObjectName(QStringLiteral("msgMain"));
    return box.exec() == QMessageBox::Ok ? mrOk : mrCancel;
}
