#pragma once

#include "base/UMessages.h"
#include "base/UText.h"

// The name check both record editors make on "Ok": a name is required, and in add mode (editIndex below 0)
// it must not already be a key of the store. Shows the matching warning and answers whether to go on.
template <typename TStore>
bool AcceptRecordName(const QString& name, int editIndex, const TStore& store, TMessageDialog& messages,
                      const QString& missingMessage, const QString& existingMessage)
{
    if (TrimControl(name).isEmpty()) {
        messages.Show(missingMessage, TMsgKind::Warning, TMsgButtons::Ok);
        return false;
    }
    if (editIndex < 0 && store.IndexOf(UpperAscii(name)) >= 0) {
        messages.Show(existingMessage, TMsgKind::Warning, TMsgButtons::Ok);
        return false;
    }
    return true;
}
