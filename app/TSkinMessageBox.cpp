/*
 * Maps the store's message kinds and button sets onto a modal QMessageBox and turns the user's
 * click into a result code or an answer's index. Both methods block in exec(), whose own event
 * loop keeps timers and signals running meanwhile.
 */
#include "app/TSkinMessageBox.h"

#include "brand/UBrandSettings.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    // Closing an Ok-only box counts as Ok, since Qt makes a lone button the escape button; with
    // Cancel present it gives mrCancel.
    return box.exec() == QMessageBox::Ok ? mrOk : mrCancel;
}

int TSkinMessageBox::Choose(const QString& text, TMsgKind kind, const QStringList& answers, int defaultAnswer)
{
    QMessageBox box(IconOfKind(kind), ProgramDisplayName(), text, QMessageBox::NoButton, FOwner);
    box.setObjectName(QStringLiteral("msgMain"));
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const bool last = i + 1 == answers.size() && answers.size() > 1;
        buttons.append(box.addButton(answers[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.isEmpty()) {
        // An index outside the answers falls back to the first button.
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.value(defaultAnswer, buttons.first())));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    // No button of ours clicked counts as the last answer, as Escape does: 2 of three. With no
    // answers the result is -1.
    return chosen < 0 ? int(answers.size()) - 1 : int(chosen);
}
