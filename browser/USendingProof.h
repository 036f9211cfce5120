#pragma once

#include <QtGlobal>
#include <optional>

// Whether a person's sending of the form Fill wrote into really went out. The page script tells of the
// person's submit; what follows proves it: the form's own navigation (the browser sending it, or the page's
// script calling submit() once its own check passed), or a POST the page's script makes (a form sent
// through fetch). A submit the page holds back, its check failed, is followed by neither and proves nothing.
// The page's word and the engine's navigation reach the program by different ways, in either order, so a
// proof shortly before the submit counts too. Another form's submit in between ends the wait.
class TSendingProof
{
public:
    enum class TEvent
    {
        PersonSubmitted, // the person sent a form Fill wrote into
        OtherSubmit,     // any other form was sent
        FormNavigation,  // a form's navigation began
        ScriptPost       // the page's script posted something
    };

    static constexpr qint64 ProofAfterMs = 10000;
    static constexpr qint64 ProofBeforeMs = 2000;

    // Whether this event, at this time (milliseconds on any steady clock), completes a sending: true once
    // for each proven submit.
    bool Happened(TEvent event, qint64 nowMs);

private:
    std::optional<qint64> FSubmitted;
    std::optional<qint64> FProof;
};
