/*
 * Two routes keep record separators out of the edit boxes. Single-line boxes get a validator that
 * rewrites the text through RemoveChars before the box shows it, while the memo lets each change
 * happen and then deletes what it finds in its document. Both repair the input rather than refuse
 * it, so the rest of a paste survives.
 */
#include "store/ui/UFieldInput.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr QChar FieldSeparator = QLatin1Char('^');

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Works on a copy and shifts the caret: in "a^b^c" with pos 3, only the first "^" lies before it,
// giving "abc" and pos 2.
template <typename TDropped> void RemoveChars(QString& text, int& pos, TDropped dropped)
{
    QString kept;
    kept.reserve(text.size());
    int newPos = pos;
    for (int i = 0; i < text.size(); ++i) {
        if (dropped(text.at(i))) {
            if (i < pos)
                --newPos;
            continue;
        }
        kept.append(text.at(i));
    }
    if (kept.size() != text.size()) {
        text = kept;
        pos = newPos;
    }
}

} // namespace

void RemoveFieldBreakers(QString& text, int& pos, bool keepLineBreaks)
{
    RemoveChars(text, pos, [keepLineBreaks](QChar c) {
        return c == FieldSeparator || (!keepLineBreaks && IsLineBreak(c));
    });
}

void RemoveLineBreaks(QString& text, int& pos)
{
    RemoveChars(text, pos, IsLineBreak);
}

// Acceptable even after a removal, because QLineEdit takes over the edited input and pos; Invalid
// would throw the whole change away.
QValidator::State TSingleLineFieldValidator::validate(QString& input, int& pos) const
{
    if (FKeepCaret)
        RemoveLineBreaks(input, pos);
    else
        RemoveFieldBreakers(input, pos, false);
    return Acceptable;
}

void GuardSingleLineField(QLineEdit* edit)
{
    // setValidator takes no ownership, so the box is made the parent and deletes the validator.
    edit->setValidator(new TSingleLineFieldValidator(false, edit));
}

void GuardSealedField(QLineEdit* edit)
{
    edit->setValidator(new TSingleLineFieldValidator(true, edit));
}

TFieldMemo::TFieldMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, as in every other box of the editors.
    setTabChangesFocus(true);
    // Checked after every change, so typing, pasting, dropping and input methods are all covered.
    connect(this, &QPlainTextEdit::textChanged, this, &TFieldMemo::DropSeparators);
}

void TFieldMemo::DropSeparators()
{
    // Each removal below emits textChanged and so calls this slot again; the flag makes the nested
    // call return.
    if (FDropping)
        return;
    FDropping = true;
    QTextCursor found = document()->find(QString(FieldSeparator));
    while (!found.isNull()) {
        found.removeSelectedText();
        // Resumes where the removed character stood, so neighbours as in "a^^b" are both found.
        found = document()->find(QString(FieldSeparator), found);
    }
    FDropping = false;
}

QString TFieldMemo::MemoText() const
{
    // Block by block rather than toPlainText(), which turns non-breaking spaces into plain ones.
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        // Shift+Enter puts a line separator inside a block, which must become CR LF too.
        line.replace(QChar::LineSeparator, QLatin1String("\r\n"));
        lines.append(line);
    }
    return lines.join(QLatin1String("\r\n"));
}

void TFieldMemo::SetMemoText(const QString& crlfText)
{
    setPlainText(crlfText);
}
