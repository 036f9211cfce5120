#pragma once

#include "store/UStores.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of Fill, as a careful person fills a form. A field is read by its autocomplete token, then by
// its label texts (most telling first), then by its name: a label a rule knows decides over the name, a name
// whose rule says to leave the field (a code, a telephone, a company) stays left, and a generic name
// (IsGenericFieldName) decides nothing once the field has a label. A text goes through the phrase rows, then
// the field name table; every rule table is read the same way, the first row that holds decides, so specific
// rows come before general ones. The phrase rows are data, a language each (en, de, fr, es, it, pt, nl), each
// with an example from a real form of its language, compared folded (small letters, accents dropped) as a
// squeezed form or as whole words; a row of another language than English holds only for fields of its
// language or of a page that names none. The box's type has the last word (ChooseByType). PlanFormFill makes
// at most one write per element: visible fields only, the password only into password boxes, only the group
// with the most site and account fields, values within maxlength (ValueWithin), and names what it leaves.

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
    // Every line of the multi-line fields, first line first: a box that takes fewer characters gets the
    // first line that fits.
    QStringList Titles;
    QStringList Descriptions;
    QStringList KeywordLines;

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
    // The most characters (UTF-16 code units) the box takes, or -1 for no limit.
    int MaxLength = -1;
    // Whether it asks for the person's input: a text box with nothing (or only "http://") in it, a list box
    // still at an option without a value ("Please select").
    bool Empty = true;
    // The language the page says the field is in (its lang attribute or its nearest ancestor's), as its
    // primary subtag in small letters ("de" for "de-AT"); empty when the page does not say.
    QString Language = QString();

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
        Repeat, // "Confirm", "Retype": the same as the e-mail or password box before it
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
    // Other spellings of the value a list box may offer instead ("CA" for "California").
    QStringList Alternatives = QStringList();

    bool operator==(const TFieldWrite&) const = default;
};

// The first line of a multi-line field stored with "$$" for each line break.
QString FirstLine(const QString& multiline);

// The label a name follows in the element lines. The page script, told it as data, leaves out the values
// that do not hold it in any letter case, as ExtractFieldCandidates would find nothing in them.
inline constexpr QLatin1String ElementNameLabel("Name :");

// The line that lists one form element: six labelled parts joined by " ; ".
QString ElementLine(const QString& name, const QString& id, const QString& tagName, const QString& toString,
                    const QString& innerText, const QString& innerHTML);

// The field names read out of the element lines, in their order; page text holding the label "Name :"
// inside an element's other values yields extra names.
QStringList ExtractFieldCandidates(const QStringList& elementLines);

// The phrase rules of the field's language and of English (of every language when the page names none),
// and when none holds the field name rules; in each table, as in every rule table of the fill, the first
// row that holds decides. Letter case and accents do not count: "Mots-clés", "MOTS CLES" and mots_cles read
// alike.
TFieldChoice ChooseByName(const QString& nameOrLabel, const TFillValues& values,
                          const QString& language = QString());

// A rule's example: a name or label from a real form of that language, and what the rule makes of it.
struct TRuleExample
{
    QString Language;
    QString Example;
    TFieldChoice::TAction Action = TFieldChoice::TAction::Unknown;
    TFieldChoice::TSource Source = nullptr;
};
// One example for every row of the phrase rules and of the field name table.
QList<TRuleExample> RuleExamples();

// A name that says nothing of its field ("name", "text", "input2", "field_3", "entry.123"): it never
// decides against the field's label.
bool IsGenericFieldName(const QString& name);

// The spellings a list box may offer for a state or province: its full name and its postal code (US
// states, Canadian provinces and territories, Australian states and territories); empty for any other.
QStringList RegionSpellings(const QString& region);

// The value for a box that takes at most maxLength characters: titles, descriptions and keywords the
// first of the project's lines that fits, else the first line cut after its last whole word (keywords:
// whole keywords) that fits; null when nothing fits, and for every other value that does not fit.
QString ValueWithin(const QString& value, const QStringList& lines, TFieldChoice::TSource source,
                    int maxLength);
// The field's standard autocomplete token: the ones a project holds give their value, the other standard
// ones leave the field alone, anything else (on, off, made-up words) says nothing.
TFieldChoice ChooseByAutocomplete(const QString& attribute, const TFillValues& values);
// A label text as the rules read it: without parenthesised remarks and runs of blanks; empty for a text
// too long to be a label (a paragraph of instructions).
QString LabelText(const QString& text);

// What the page lists for a Fill: the document's address and origin, the element lines (see ElementLine), the
// fields in the same order (the top document's, then those of the frames of its site) and the groups they
// belong to. IsHtml is false when no HTML document is loaded.
struct TFormListing
{
    bool IsHtml = false;
    QString Origin;
    QString Url;
    QStringList Lines;
    QList<TFormField> Fields;
    QList<TFormGroup> Groups;
    // The hosts of the frames from other sites a person sees on the page, whose forms Fill cannot reach.
    QStringList ForeignFrames = QStringList();

    // Whether the page shows a person any box to fill.
    bool HasVisibleFields() const;
};

// What one Fill writes, and what it leaves alone that the person should hear of.
struct TFillPlan
{
    QList<TFieldWrite> Writes;
    // Fields a rule would have written that a person does not see.
    int HiddenLeft = 0;
    // The forms left alone beside the one the site is submitted through, as the report names them.
    QStringList FormsLeft;
    // Fields left because their value is longer than they take, by label.
    QStringList TooLong = QStringList();
    // The visible boxes still empty in the forms written, which no rule fills (a category, a code), by label.
    QStringList LeftForYou = QStringList();

    bool WritesPassword() const;
    // Drops the password writes: the person did not want the password on this page.
    void LeavePasswordOut();
};

// Every write of one Fill, one per element at most, in page order. With byHints an element is read by its
// autocomplete token, then by its labels, then by its name when it is among the candidates: a label a rule
// knows decides over a name, and a generic name (IsGenericFieldName) decides nothing once the field has a
// label. Without byHints only the names count. The box's type has the last word: an address box takes an
// address, an e-mail box an e-mail address, a telephone box nothing, a number box only digits.
// Only what a person sees is written, the password only into password boxes and nothing else into them,
// and no value longer than the box takes (see ValueWithin).
// Where several groups (see TFormGroup) would be written, only those with the most fields for the site or
// the account are: a search box, a log-in or a newsletter sign-up beside the submission form stays as it is.
TFillPlan PlanFormFill(const QStringList& candidates, const QList<TFormField>& fields,
                       const TFillValues& values, bool byHints, const QList<TFormGroup>& groups = {});

// How a form left alone is named in the report: "the newsletter form", "the search form", ...
QString FormGroupName(const TFormGroup& group);

// How a field is named to the person: its first label without a closing colon or asterisk, else its name.
QString FieldDisplayName(const TFormField& field);

// The status bar's account of one Fill.
struct TFillOutcome
{
    int Filled = 0;
    int HiddenLeft = 0;
    QStringList FormsLeft;
    bool PasswordLeftOut = false;
    QStringList TooLong = QStringList();
    QStringList ForeignFrames = QStringList();
    QStringList LeftForYou = QStringList();
};
QString FillReport(int filledFields);
QString FillReport(const TFillOutcome& outcome);
