#pragma once

#include <QString>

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
};
