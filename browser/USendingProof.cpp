#include "browser/USendingProof.h"

bool TSendingProof::Happened(TEvent event, qint64 nowMs)
{
    switch (event) {
    case TEvent::PersonSubmitted:
        if (FProof && nowMs - *FProof <= ProofBeforeMs) {
            FProof.reset();
            FSubmitted.reset();
            return true;
        }
        FSubmitted = nowMs;
        return false;
    case TEvent::OtherSubmit:
        FSubmitted.reset();
        FProof.reset();
        return false;
    case TEvent::FormNavigation:
    case TEvent::ScriptPost:
        if (FSubmitted && nowMs - *FSubmitted <= ProofAfterMs) {
            FSubmitted.reset();
            FProof.reset();
            return true;
        }
        FProof = nowMs;
        return false;
    }
    return false;
}
