#pragma once

#include "base/UErrors.h"
#include "base/UMessages.h"

#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

// Reports a failure the program can go on from: the message box shows it, nothing is thrown further.
inline void ReportFailure(TMessageDialog& messages, const QString& text)
{
    messages.Show(text, TMsgKind::Error, TMsgButtons::Ok);
}

// Runs handler, and reports what it throws through the message box instead of letting it reach Qt (an
// exception through an event loop is undefined behaviour). Returns whether the handler ran to its end.
template <typename THandler, typename... TArgs>
bool RunGuarded(TMessageDialog& messages, THandler&& handler, TArgs&&... args)
{
    try {
        std::invoke(std::forward<THandler>(handler), std::forward<TArgs>(args)...);
        return true;
    } catch (const EQuillonError& error) {
        ReportFailure(messages, error.Message());
    } catch (const std::exception& error) {
        ReportFailure(messages, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

// The guard for connect(): the slot a signal reaches runs through RunGuarded. The handler takes the
// signal's first arguments, or none, as a slot may:
//     connect(btnFill, &QAbstractButton::clicked, this, Guarded(*msgMain, [this] { btnFillClick(); }));
// The message box must outlive the connection (it belongs to the window that owns the sender).
template <typename THandler> auto Guarded(TMessageDialog& messages, THandler handler)
{
    return [&messages, handler = std::move(handler) ](
        auto&&... args) requires std::is_invocable_v<const THandler&, decltype(args)...>
    {
        RunGuarded(messages, handler, std::forward<decltype(args)>(args)...);
    };
}
