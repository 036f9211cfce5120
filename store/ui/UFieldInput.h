#pragma once

#include <QPlainTextEdit>
#include <QValidator>

class QLineEdit;

// Record lines use "^" between fields and end at CR or LF, with no escape. The editors keep these
// characters out of every field as the user types, pastes or drops text, so what is stored is exactly
// what the boxes show.

// Drops "^", CR and LF from a single-line box; everything else is accepted unchanged. A box whose value
// is stored sealed (the password) keeps its "^": only line breaks are dropped there.
class TSingleLineFieldValidator : public QValidator
{
    Q_OBJECT

public:
    explicit TSingleLineFieldValidator(bool keepCaret, QObject* parent = nullptr)
        : QValidator(parent), FKeepCaret(keepCaret)
    {
    }
    State validate(QString& input, int& pos) const override;

private:
    bool FKeepCaret;
};

// Gives a single-line box the validator above.
void GuardSingleLineField(QLineEdit* edit);
// The same for the password box, whose sealed form never holds "^".
void GuardSealedField(QLineEdit* edit);

// A memo for a multi-line field: no wrapping, both scroll bars, and no "^" in its text. Its lines are
// separated by CR LF in MemoText, the form EncodeMultiline expects.
class TFieldMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TFieldMemo(QWidget* parent = nullptr);
    QString MemoText() const;
    void SetMemoText(const QString& crlfText);

private:
    void DropSeparators();
    bool FDropping = false;
};

// Removes every "^" (and, unless keepLineBreaks, every CR and LF) from text; a caret position inside the
// text moves left by the number of characters removed before it.
void RemoveFieldBreakers(QString& text, int& pos, bool keepLineBreaks);
// Removes every CR and LF, moving the caret position as above.
void RemoveLineBreaks(QString& text, int& pos);
