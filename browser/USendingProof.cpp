#include "browser/USendingProof.h"

namespace {

// The event completes a sending when its partner came within the window before it; otherwise it waits
// for its partner.
bool Meet(std::optional<qint64>& self, std::optional<qint64>& partner, qint64 windowMs, qint64 nowMs)
{
    if (partner && nowMs - *partner <= windowMs) {
        self.reset();
        partner.reset();
        return true;
    }
    self = nowMs;
    return false;
}

} // namespace

bool TSendingProof::Happened(TEvent event, qint64 nowMs)
{
    switch (event) {
    case TEvent::PersonSubmitted:
        return Meet(FSubmitted, FProof, ProofBeforeMs, nowMs);
    case TEvent::FormNavigation:
    case TEvent::ScriptPost:
        return Meet(FProof, FSubmitted, ProofAfterMs, nowMs);
    case TEvent::OtherSubmit:
        FSubmitted.reset();
        FProof.reset();
        return false;
    }
    return false;
}
