#pragma once

#include "base/UMessages.h"

#include <QList>
#include <QStringList>

// Records every message shown and answers from a script (OK once the script runs out).
class TScriptedMessageDialog : public TMessageDialog
{
public:
    struct TShown
    {
        QString Text;
        TMsgKind Kind;
        TMsgButtons Buttons;
    };

    TModalResult Show(const QString& text, TMsgKind kind, TMsgButtons buttons) override
    {
        Shown.append({text, kind, buttons});
        return Answers.isEmpty() ? mrOk : Answers.takeFirst();
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TShown& s : Shown)
            texts.append(s.Text);
        return texts;
    }

    // Records the question as Shown (with OkCancel) and its answers in Choices; answers from ChoiceAnswers,
    // then as Enter would.
    int Choose(const QString& text, TMsgKind kind, const QStringList& answers, int defaultAnswer) override
    {
        Shown.append({text, kind, TMsgButtons::OkCancel});
        Choices.append(answers);
        return ChoiceAnswers.isEmpty() ? defaultAnswer : ChoiceAnswers.takeFirst();
    }

    QList<TModalResult> Answers;
    QList<int> ChoiceAnswers;
    QList<QStringList> Choices;
    QList<TShown> Shown;
};
