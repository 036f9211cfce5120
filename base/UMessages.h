#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The main window's message box: every question and message of the program goes through it.
enum class TMsgKind
{
    Warning,
    Error,
    Information,
    Confirmation
};
enum class TMsgButtons
{
    Ok,
    OkCancel
};
enum TModalResult
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2
};

class TMessageDialog
{
public:
    virtual ~TMessageDialog() = default;
    virtual TModalResult Show(const QString& text, TMsgKind kind, TMsgButtons buttons) = 0;
    // A question with answers of its own; Enter gives defaultAnswer, Escape or closing the last one.
    // Returns the index of the answer chosen. A message box without its own buttons offers OK for the
    // first answer and Cancel for the last.
    virtual int Choose(const QString& text, TMsgKind kind, const QStringList& answers, int defaultAnswer)
    {
        Q_UNUSED(defaultAnswer);
        return Show(text, kind, TMsgButtons::OkCancel) == mrOk ? 0 : int(answers.size()) - 1;
    }
};
