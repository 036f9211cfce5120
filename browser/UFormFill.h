#pragma once

#include "store/UGeneral.h"

#include <QList>
#include <QString>
#include <QStringList>

// The values one Fill writes, taken from the selected project.
struct TFillValues
{
    QString FullName;
    QString FirstName;
    QString LastName;
    QString Username;
    QString Password;
    QString Address;
    QString City;
    QString State;
    QString Zip;
    QString FirstTitle;
    QString MainURL;
    QString RecpURL;
    QString FirstDescription;
    QString FirstKeywords;
    QString Email;

    static TFillValues FromProject(const TDProject& project);
};

// One value to write into every form element bearing exactly this name.
struct TFieldAssignment
{
    QString FieldName;
    QString Value;

    bool operator==(const TFieldAssignment&) const = default;
};

// How the fill may change an element: text boxes and text areas take text, list boxes take only one of
// their own options, everything else (hidden fields, buttons, file boxes, check boxes, radio buttons, and
// whatever is disabled or read-only) is left as the page has it.
enum class TFieldKind
{
    Other,
    Text,
    List,
};

// One element of a form as the fill sees it, in the order the page lists the elements.
struct TFormField
{
    QString Name;
    TFieldKind Kind = TFieldKind::Other;
    // The autocomplete attribute as written.
    QString Autocomplete;
    // The texts that label it, most telling first: label elements pointing at it, a label around it,
    // aria-label, placeholder, the text standing right before it.
    QStringList Labels;
};

// What the rules make of a name or a label text.
struct TFieldChoice
{
    enum class TAction
    {
        Unknown, // no rule speaks of it
        Leave,   // a rule says what it asks for, and the project does not hold it
        Write,
    };
    TAction Action = TAction::Unknown;
    QString Value;

    bool operator==(const TFieldChoice&) const = default;
};

// One value for the element at this place in the page's listing; the name guards against a page that
// has changed since it was listed.
struct TFieldWrite
{
    int Element = -1;
    QString Name;
    QString Value;

    bool operator==(const TFieldWrite&) const = default;
};

// The first line of a multi-line field stored with "$$" for each line break.
QString FirstLine(const QString& multiline);

// The line that lists one form element: six labelled parts joined by " ; ".
QString ElementLine(const QString& name, const QString& id, const QString& tagName, const QString& toString,
                    const QString& innerText, const QString& innerHTML);

// The field names read out of the element lines, in their order; page text holding the label "Name :"
// inside an element's other values yields extra names.
QStringList ExtractFieldCandidates(const QStringList& elementLines);

// The rows (counted from 1) of the field name rules that hold for a name.
QList<int> MatchingFieldNameRules(const QString& candidate);
// The row (counted from 1) of the phrase rules that decides for a name or label, or 0 when none does.
int MatchingPhraseRule(const QString& text);

// The phrase rules, and when none holds the field name rules (the last row that holds wins).
TFieldChoice ChooseByName(const QString& nameOrLabel, const TFillValues& values);
// The name rules as data, for the page to tell which fields some name rule decides without asking the
// program: {"rows": [[all of, any of, none of], ...], "phrases": [[whole, [phrase, ...]], ...]}. A row
// holds for a name with ASCII capitals lowered, a phrase for that name keeping only a-z and 0-9.
QByteArray NameRulesAsJson();
// The field's standard autocomplete token: the ones a project holds give their value, the other standard
// ones leave the field alone, anything else (on, off, made-up words) says nothing.
TFieldChoice ChooseByAutocomplete(const QString& attribute, const TFillValues& values);
// A label text as the rules read it: without parenthesised remarks and runs of blanks; empty for a text
// too long to be a label (a paragraph of instructions).
QString LabelText(const QString& text);

// Every write of one Fill, one per element at most, in page order. An element whose name is among the
// candidates takes what its name decides; one that no name rule decides (no matching name, or no name)
// is read by its autocomplete token and then by its labels when byHints is set.
QList<TFieldWrite> PlanFormFill(const QStringList& candidates, const QList<TFormField>& fields,
                                const TFillValues& values, bool byHints);

// The status bar's account of one Fill.
QString FillReport(int filledFields);
