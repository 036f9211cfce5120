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

    // The project's values for its submission number turn (0 for the first): the titles, descriptions and
    // keywords are taken in turn, line turn of each going round, unless the project always takes the first.
    static TFillValues FromProject(const TDProject& project, int turn = 0);
};

// The line of a multi-line value for this turn, going round; empty lines do not count.
QString LineInTurn(const QString& multiline, int turn);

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
    // The type of an input element as the page reads it ("text", "password", "email", ...); empty for
    // text areas and list boxes.
    QString InputType = QString();
    // Whether a person sees it on the page (see the page script's visibilityChecker).
    bool Visible = true;
    // The form it is sent with: its place in the listing's groups.
    int Group = 0;

    bool IsPasswordBox() const { return InputType == QLatin1String("password"); }
};

// One form of the page, or a part of the page holding fields outside any form: what it says of itself
// (its names, action, buttons and first words), in the page's letter case.
struct TFormGroup
{
    QString Hints;
};

// What the rules make of a name or a label text.
struct TFieldChoice
{
    using TSource = QString TFillValues::*;

    enum class TAction
    {
        Unknown, // no rule speaks of it
        Leave,   // a rule says what it asks for, and the project does not hold it
        Write,
    };
    TAction Action = TAction::Unknown;
    QString Value;
    // The project value chosen, with Write.
    TSource Source = nullptr;

    // Two choices are the same when they do the same to the field.
    bool operator==(const TFieldChoice& other) const
    {
        return Action == other.Action && Value == other.Value;
    }
};

// One value for the element at this place in the page's listing; the name guards against a page that
// has changed since it was listed.
struct TFieldWrite
{
    int Element = -1;
    QString Name;
    QString Value;
    // The project's password, which the page may take in a password box only.
    bool Password = false;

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

// What the page lists for a Fill: the document's address and origin, the element lines (see ElementLine), the
// fields in the same order and the groups they belong to. IsHtml is false when no HTML document is loaded.
struct TFormListing
{
    bool IsHtml = false;
    QString Origin;
    QString Url;
    QStringList Lines;
    QList<TFormField> Fields;
    QList<TFormGroup> Groups;
};

// What one Fill writes, and what it leaves alone that the person should hear of.
struct TFillPlan
{
    QList<TFieldWrite> Writes;
    // Fields a rule would have written that a person does not see.
    int HiddenLeft = 0;
    // The forms left alone beside the one the site is submitted through, as the report names them.
    QStringList FormsLeft;

    bool WritesPassword() const;
    // Drops the password writes: the person did not want the password on this page.
    void LeavePasswordOut();
};

// Every write of one Fill, one per element at most, in page order. An element whose name is among the
// candidates takes what its name decides; one that no name rule decides (no matching name, or no name)
// is read by its autocomplete token and then by its labels when byHints is set.
// Only what a person sees is written, the password only into password boxes and nothing else into them.
// Where several groups (see TFormGroup) would be written, only those with the most fields for the site or
// the account are: a search box, a log-in or a newsletter sign-up beside the submission form stays as it is.
TFillPlan PlanFormFill(const QStringList& candidates, const QList<TFormField>& fields,
                       const TFillValues& values, bool byHints, const QList<TFormGroup>& groups = {});

// How a form left alone is named in the report: "the newsletter form", "the search form", ...
QString FormGroupName(const TFormGroup& group);

// The status bar's account of one Fill.
struct TFillOutcome
{
    int Filled = 0;
    int HiddenLeft = 0;
    QStringList FormsLeft;
    bool PasswordLeftOut = false;
};
QString FillReport(int filledFields);
QString FillReport(const TFillOutcome& outcome);
