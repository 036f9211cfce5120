#include "browser/UFormFill.h"

#include "store/UUtils.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <array>

namespace {

// Names and labels that hold a fragment of the field name rules below yet ask for something else. A row holds
// when the text, lowered and stripped of everything but letters and digits, contains one of its phrases (or,
// for an Is row, is one of them); the blanks in the phrases are only for reading. The first row that
// holds decides, and the field name rules below are then not asked; LeaveAlone writes nothing.
enum class TPhraseTest
{
    Contains,
    Is,
};

struct TPhraseRule
{
    TPhraseTest Test;
    const char* Phrases; // separated by "|"
    QString TFillValues::*Value;
};

constexpr QString TFillValues::*LeaveAlone = nullptr;
constexpr TPhraseTest Contains = TPhraseTest::Contains;
constexpr TPhraseTest Is = TPhraseTest::Is;

constexpr auto Title = &TFillValues::FirstTitle;
constexpr auto Keywords = &TFillValues::FirstKeywords;
constexpr auto SiteURL = &TFillValues::MainURL;
constexpr auto ReciprocalURL = &TFillValues::RecpURL;

// clang-format off
const TPhraseRule PhraseRules[] = {
    // test    phrases                                                         value
    //  1 A directory's own search box: "Search keywords".
    {Contains, "search",                                                       LeaveAlone},
    //  2 Anti-spam: "Security code", "What is the name of this site?".
    {Contains, "captcha|security code|verification code|anti spam|spam check|"
               "security question|human",                                      LeaveAlone},
    //  3 Business listings: "Phone (with area or state code)", "Fax".
    {Contains, "phone|fax|mobile",                                             LeaveAlone},
    //  4 Notes to the editor: "Comments", "Message".
    {Contains, "comment|message|notes",                                        LeaveAlone},
    //  5 Business listings: "Facebook page URL".
    {Contains, "facebook|twitter|instagram|linkedin|youtube|pinterest|social", LeaveAlone},
    //  6 Postal addresses: address_2, "Address line 2".
    {Contains, "address line 2|address 2|line 2",                              LeaveAlone},
    //  7 Link exchanges: linkback_url, "Link back URL", "Where did you place our link?".
    {Contains, "link back|backlink|back link|reciprocal|recip link|our link|"
               "links to us|linking to us",                                    ReciprocalURL},
    //  8 Business listings: "Business Website Address", "Company website".
    {Contains, "website address|site address|web address|business website|"
               "company website|home page",                                    SiteURL},
    //  9 Sign-up forms: a box called just "Website".
    {Is,       "website|web site|your website|your web site",                  SiteURL},
    // 10 Business listings: company_name, "Organisation" (a project has no company).
    {Contains, "company|organisation|organization",                            LeaveAlone},
    // 11 Link directories: site_name, "Site Name"; business listings: "Business Name".
    {Contains, "site name|business name|listing name|link name|"
               "name of your site|name of your business",                      Title},
    // 12 Link exchanges: "Anchor text", "Link text".
    {Contains, "anchor|link text",                                             Title},
    // 13 Listing plugins: "Tags".
    {Contains, "tags",                                                         Keywords},
    // 14 Sign-up forms: user_name, "User name".
    {Contains, "user name|login name",                                         &TFillValues::Username},
    // 15 British and European forms: "Surname", "Family name".
    {Contains, "surname|family name",                                          &TFillValues::LastName},
    // 16 "Given name", "Forename".
    {Contains, "given name|forename",                                          &TFillValues::FirstName},
    // 17 British addresses: "Postcode".
    {Contains, "post code|postcode",                                           &TFillValues::Zip},
    // 18 British addresses: "Town".
    {Contains, "town",                                                         &TFillValues::City},
    // 19 British addresses: "County"; "Region".
    {Contains, "county|region",                                                &TFillValues::State},
};
// clang-format on

using TFragments = std::array<const char*, 2>;

// A row holds for a lowered name that contains every fragment of AllOf, at least one of AnyOf (when it
// lists any) and none of NoneOf.
struct TFieldNameRule
{
    TFragments AllOf;
    TFragments AnyOf;
    TFragments NoneOf;
    QString TFillValues::*Value;
};

// clang-format off
const TFieldNameRule FieldNameRules[] = {
    //  all of               any of          none of         value written
    {{"name"},             {},             {},             &TFillValues::FullName},          //  1
    {{"first", "name"},    {},             {},             &TFillValues::FirstName},         //  2
    {{"last", "name"},     {},             {},             &TFillValues::LastName},          //  3
    {{"username"},         {},             {},             &TFillValues::Username},          //  4
    {{"password"},         {},             {},             &TFillValues::Password},          //  5
    {{"addr"},             {},             {},             &TFillValues::Address},           //  6
    {{"city"},             {},             {},             &TFillValues::City},              //  7
    {{"state"},            {},             {},             &TFillValues::State},             //  8
    {{"prov"},             {},             {},             &TFillValues::State},             //  9
    {{"zip"},              {},             {},             &TFillValues::Zip},               // 10
    {{"postal"},           {},             {},             &TFillValues::Zip},               // 11
    {{"website"},          {},             {},             &TFillValues::FirstTitle},        // 12
    {{"title"},            {},             {},             &TFillValues::FirstTitle},        // 13
    {{"url"},              {},             {"rec", "rc"},  &TFillValues::MainURL},           // 14
    {{"url"},              {"rec", "rc"},  {},             &TFillValues::RecpURL},           // 15
    {{"desc"},             {},             {},             &TFillValues::FirstDescription},  // 16
    {{"keyw"},             {},             {},             &TFillValues::FirstKeywords},     // 17
    {{"mail"},             {},             {},             &TFillValues::Email},             // 18
};
// clang-format on

// The standard autocomplete tokens for what a project holds.
// clang-format off
const struct
{
    const char* Token;
    QString TFillValues::*Value;
} AutocompleteTokens[] = {
    {"name",             &TFillValues::FullName},
    {"given-name",       &TFillValues::FirstName},
    {"family-name",      &TFillValues::LastName},
    {"username",         &TFillValues::Username},
    {"current-password", &TFillValues::Password},
    {"new-password",     &TFillValues::Password},
    {"email",            &TFillValues::Email},
    {"url",              &TFillValues::MainURL},
    {"street-address",   &TFillValues::Address},
    {"address-line1",    &TFillValues::Address},
    {"address-level2",   &TFillValues::City},
    {"address-level1",   &TFillValues::State},
    {"postal-code",      &TFillValues::Zip},
};
// clang-format on

// The other standard tokens, each also with whatever follows it after a "-" ("tel-national"): a field
// that asks for one of these asks for something a project does not hold.
const char* const ForeignAutocompleteTokens[] = {
    "honorific-prefix",
    "additional-name",
    "honorific-suffix",
    "nickname",
    "one-time-code",
    "organization",
    "address-line2",
    "address-line3",
    "address-level3",
    "address-level4",
    "country",
    "country-name",
    "language",
    "bday",
    "sex",
    "photo",
    "impp",
    "cc",
    "tel",
    "transaction",
};

bool ContainsAll(const QString& name, const TFragments& fragments)
{
    for (const char* fragment : fragments)
        if (fragment && !name.contains(QLatin1String(fragment)))
            return false;
    return true;
}

bool ContainsAny(const QString& name, const TFragments& fragments)
{
    for (const char* fragment : fragments)
        if (fragment && name.contains(QLatin1String(fragment)))
            return true;
    return false;
}

bool ListsAny(const TFragments& fragments)
{
    return fragments[0] != nullptr;
}

bool RuleHolds(const TFieldNameRule& rule, const QString& loweredName)
{
    return ContainsAll(loweredName, rule.AllOf) &&
           (!ListsAny(rule.AnyOf) || ContainsAny(loweredName, rule.AnyOf)) &&
           !ContainsAny(loweredName, rule.NoneOf);
}

// Lowered, with only letters and digits left: "Site Name:" and site_name both read "sitename".
QString PhraseForm(const QString& text)
{
    QString folded;
    for (const QChar c : LowerAscii(text))
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            folded += c;
    return folded;
}

QStringList PhrasesOf(const TPhraseRule& rule)
{
    QStringList phrases;
    for (const QString& phrase : QString::fromLatin1(rule.Phrases).split(QLatin1Char('|')))
        phrases.append(PhraseForm(phrase));
    return phrases;
}

// The phrases of each row in the form they are compared in, made once.
const QList<QStringList>& PhraseTable()
{
    static const QList<QStringList> table = [] {
        QList<QStringList> rows;
        for (const TPhraseRule& rule : PhraseRules)
            rows.append(PhrasesOf(rule));
        return rows;
    }();
    return table;
}

bool PhraseRuleHolds(TPhraseTest test, const QStringList& phrases, const QString& folded)
{
    for (const QString& phrase : phrases)
        if (test == TPhraseTest::Is ? folded == phrase : folded.contains(phrase))
            return true;
    return false;
}

TFieldChoice Write(const TFillValues& values, TFieldChoice::TSource source)
{
    return {TFieldChoice::TAction::Write, values.*source, source};
}

TFieldChoice Leave()
{
    return {TFieldChoice::TAction::Leave, {}};
}

bool IsForeignAutocompleteToken(const QString& token)
{
    for (const char* foreign : ForeignAutocompleteTokens) {
        const QLatin1String word(foreign);
        if (token == word || token.startsWith(word + QLatin1Char('-')))
            return true;
    }
    return false;
}

// The autocomplete attribute names its field in its last token; "webauthn" may follow it.
QString AutocompleteFieldToken(const QString& attribute)
{
    QStringList tokens = LowerAscii(attribute).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    tokens.removeAll(QStringLiteral("webauthn"));
    return tokens.isEmpty() ? QString() : tokens.last();
}

TFieldChoice ChooseByHints(const TFormField& field, const TFillValues& values)
{
    const TFieldChoice byToken = ChooseByAutocomplete(field.Autocomplete, values);
    if (byToken.Action != TFieldChoice::TAction::Unknown)
        return byToken;
    for (const QString& label : field.Labels) {
        const QString text = LabelText(label);
        if (text.isEmpty())
            continue;
        const TFieldChoice byLabel = ChooseByName(text, values);
        if (byLabel.Action != TFieldChoice::TAction::Unknown)
            return byLabel;
    }
    return {};
}

} // namespace

TFillValues TFillValues::FromProject(const TDProject& project, int turn)
{
    if (project.AlwaysFirstLines())
        turn = 0;
    TFillValues v;
    v.FullName = project.FirstName + QLatin1Char(' ') + project.LastName;
    v.FirstName = project.FirstName;
    v.LastName = project.LastName;
    v.Username = project.Username;
    v.Password = project.Password;
    v.Address = project.Address;
    v.City = project.City;
    v.State = project.State;
    v.Zip = project.Zip;
    v.FirstTitle = LineInTurn(project.Titles, turn);
    v.MainURL = project.MainURL;
    v.RecpURL = project.RecpURL;
    v.FirstDescription = LineInTurn(project.Descriptions, turn);
    v.FirstKeywords = LineInTurn(project.Keywords, turn);
    v.Email = project.Email;
    return v;
}

QString LineInTurn(const QString& multiline, int turn)
{
    if (turn <= 0)
        return FirstLine(multiline);
    QStringList lines =
        DecodeMultiline(multiline).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    lines.removeAll(QString());
    return lines.isEmpty() ? QString() : lines.at(turn % lines.size());
}

QString FirstLine(const QString& multiline)
{
    const QString text = DecodeMultiline(multiline);
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    return text.left(end);
}

QString ElementLine(const QString& name, const QString& id, const QString& tagName, const QString& toString,
                    const QString& innerText, const QString& innerHTML)
{
    return QLatin1String("Name :") + name + QLatin1String(" ; ID :") + id + QLatin1String(" ; TagName :") +
           tagName + QLatin1String(" ; toString :") + toString + QLatin1String(" ; innerText :") + innerText +
           QLatin1String(" ; innerHTML :") + innerHTML;
}

QStringList ExtractFieldCandidates(const QStringList& elementLines)
{
    QString text;
    for (const QString& line : elementLines)
        text += line + QLatin1String("\r\n");
    // After this only element names (and page text inside the values) follow a "Name :" label.
    text.replace(QLatin1String("TagName :"), QLatin1String("Tag"));

    // ExtractTagValue(label, ";", text) while the text holds the label in exactly this case, with the
    // text's consumed start kept as an offset instead of being cut off each time.
    const QString label = QStringLiteral("Name :");
    QStringList candidates;
    qsizetype rest = 0;
    // The next label in exactly this case is searched for again only once the reading has passed it, so
    // page text full of "name :" is read once.
    qsizetype nextExact = text.indexOf(label, rest, Qt::CaseSensitive);
    while (nextExact >= 0) {
        const qsizetype start = IndexOfAsciiCI(text, label, rest);
        rest = start + label.size();
        const qsizetype end = text.indexOf(QLatin1Char(';'), rest);
        candidates.append(end < 0 ? QString() : TrimControl(text.mid(rest, end - rest)));
        if (end >= 0)
            rest = end;
        if (nextExact < rest)
            nextExact = text.indexOf(label, rest, Qt::CaseSensitive);
    }
    return candidates;
}

QList<int> MatchingFieldNameRules(const QString& candidate)
{
    const QString lowered = LowerAscii(candidate);
    QList<int> rows;
    for (int row = 0; row < int(std::size(FieldNameRules)); ++row)
        if (RuleHolds(FieldNameRules[row], lowered))
            rows.append(row + 1);
    return rows;
}

int MatchingPhraseRule(const QString& text)
{
    const QString folded = PhraseForm(text);
    const QList<QStringList>& phrases = PhraseTable();
    for (int row = 0; row < int(std::size(PhraseRules)); ++row)
        if (PhraseRuleHolds(PhraseRules[row].Test, phrases[row], folded))
            return row + 1;
    return 0;
}

TFieldChoice ChooseByName(const QString& nameOrLabel, const TFillValues& values)
{
    if (const int phraseRow = MatchingPhraseRule(nameOrLabel)) {
        const TPhraseRule& rule = PhraseRules[phraseRow - 1];
        return rule.Value ? Write(values, rule.Value) : Leave();
    }
    const QString lowered = LowerAscii(nameOrLabel);
    for (int row = int(std::size(FieldNameRules)) - 1; row >= 0; --row)
        if (RuleHolds(FieldNameRules[row], lowered))
            return Write(values, FieldNameRules[row].Value);
    return {};
}

QByteArray NameRulesAsJson()
{
    const auto fragments = [](const TFragments& list) {
        QJsonArray texts;
        for (const char* fragment : list)
            if (fragment)
                texts.append(QLatin1String(fragment));
        return texts;
    };
    QJsonArray rows;
    for (const TFieldNameRule& rule : FieldNameRules)
        rows.append(QJsonArray{fragments(rule.AllOf), fragments(rule.AnyOf), fragments(rule.NoneOf)});
    QJsonArray phrases;
    for (int row = 0; row < int(std::size(PhraseRules)); ++row)
        phrases.append(QJsonArray{PhraseRules[row].Test == TPhraseTest::Is,
                                  QJsonArray::fromStringList(PhraseTable()[row])});
    return QJsonDocument(QJsonObject{{"rows", rows}, {"phrases", phrases}}).toJson(QJsonDocument::Compact);
}

TFieldChoice ChooseByAutocomplete(const QString& attribute, const TFillValues& values)
{
    const QString token = AutocompleteFieldToken(attribute);
    for (const auto& known : AutocompleteTokens)
        if (token == QLatin1String(known.Token))
            return Write(values, known.Value);
    return IsForeignAutocompleteToken(token) ? Leave() : TFieldChoice();
}

QString LabelText(const QString& text)
{
    // Remarks in brackets say how to fill the field ("max. 60 characters, no URL"), not what it is.
    QString plain;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
            --depth;
        else if (depth == 0)
            plain += c;
    }
    plain = plain.simplified();
    constexpr qsizetype LongestLabel = 60;
    return plain.size() > LongestLabel ? QString() : plain;
}

namespace {

// What a person submits a site through: the fields for the site itself and for the account that sends it.
bool IsSiteOrAccountValue(TFieldChoice::TSource source)
{
    for (const TFieldChoice::TSource site :
         {&TFillValues::FirstTitle, &TFillValues::MainURL, &TFillValues::RecpURL,
          &TFillValues::FirstDescription, &TFillValues::FirstKeywords, &TFillValues::Username,
          &TFillValues::Password})
        if (source == site)
            return true;
    return false;
}

TFieldChoice ChooseFor(const TFormField& field, const QSet<QString>& named, const TFillValues& values,
                       bool byHints)
{
    TFieldChoice choice;
    if (!field.Name.isEmpty() && named.contains(field.Name))
        choice = ChooseByName(field.Name, values);
    if (choice.Action == TFieldChoice::TAction::Unknown && byHints)
        choice = ChooseByHints(field, values);
    // A password box takes the password and nothing else; the password goes nowhere else, whatever a text
    // box's name or autocomplete token says (a spam trap asks for it in plain text).
    const bool password = choice.Source == &TFillValues::Password;
    if (choice.Action == TFieldChoice::TAction::Write && password != field.IsPasswordBox())
        return Leave();
    return choice;
}

// Keeps the writes of the groups with the most site and account fields, and names the other groups that
// would have been written.
void KeepTheSubmissionForm(TFillPlan& plan, const QList<TFieldChoice::TSource>& sources,
                           const QList<int>& groupOfWrite, const QList<TFormGroup>& groups)
{
    QHash<int, int> siteFields;
    for (qsizetype w = 0; w < plan.Writes.size(); ++w)
        siteFields[groupOfWrite[w]] += IsSiteOrAccountValue(sources[w]) ? 1 : 0;
    if (siteFields.size() < 2)
        return;
    int most = 0;
    for (const int count : std::as_const(siteFields))
        most = std::max(most, count);
    if (most == 0)
        return;
    QList<TFieldWrite> kept;
    QList<int> left;
    for (qsizetype w = 0; w < plan.Writes.size(); ++w) {
        const int group = groupOfWrite[w];
        if (siteFields.value(group) == most)
            kept.append(plan.Writes[w]);
        else if (!left.contains(group))
            left.append(group);
    }
    plan.Writes = kept;
    for (const int group : std::as_const(left)) {
        const QString name = FormGroupName(groups.value(group));
        if (!plan.FormsLeft.contains(name))
            plan.FormsLeft.append(name);
    }
}

} // namespace

bool TFillPlan::WritesPassword() const
{
    return std::any_of(Writes.begin(), Writes.end(), [](const TFieldWrite& w) { return w.Password; });
}

void TFillPlan::LeavePasswordOut()
{
    Writes.removeIf([](const TFieldWrite& w) { return w.Password; });
}

TFillPlan PlanFormFill(const QStringList& candidates, const QList<TFormField>& fields,
                       const TFillValues& values, bool byHints, const QList<TFormGroup>& groups)
{
    const QSet<QString> named(candidates.begin(), candidates.end());
    TFillPlan plan;
    QList<TFieldChoice::TSource> sources;
    QList<int> groupOfWrite;
    for (int index = 0; index < int(fields.size()); ++index) {
        const TFormField& field = fields[index];
        if (field.Kind == TFieldKind::Other)
            continue;
        const TFieldChoice choice = ChooseFor(field, named, values, byHints);
        if (choice.Action != TFieldChoice::TAction::Write)
            continue;
        if (!field.Visible) {
            ++plan.HiddenLeft;
            continue;
        }
        plan.Writes.append({index, field.Name, choice.Value, choice.Source == &TFillValues::Password});
        sources.append(choice.Source);
        groupOfWrite.append(field.Group);
    }
    KeepTheSubmissionForm(plan, sources, groupOfWrite, groups);
    return plan;
}

QString FormGroupName(const TFormGroup& group)
{
    // What a form says of itself, checked in this order; the first kind whose words it holds names it.
    // clang-format off
    static const struct
    {
        const char* Words; // separated by "|", compared in PhraseForm
        const char* Name;
    } Kinds[] = {
        {"newsletter|subscribe|mailing list|mailinglist",   QT_TRANSLATE_NOOP("UFormFill", "the newsletter form")},
        {"search|find",                                     QT_TRANSLATE_NOOP("UFormFill", "the search form")},
        {"login|log in|signin|sign in",                     QT_TRANSLATE_NOOP("UFormFill", "the log-in form")},
        {"contact",                                         QT_TRANSLATE_NOOP("UFormFill", "the contact form")},
    };
    // clang-format on
    const QString folded = PhraseForm(group.Hints);
    for (const auto& kind : Kinds)
        for (const QString& word : QString::fromLatin1(kind.Words).split(QLatin1Char('|')))
            if (folded.contains(PhraseForm(word)))
                return QCoreApplication::translate("UFormFill", kind.Name);
    return QCoreApplication::translate("UFormFill", "another form");
}

namespace {

QString FilledText(int filledFields)
{
    if (filledFields <= 0)
        return QCoreApplication::translate("UFormFill", "No fields recognised on this page");
    if (filledFields == 1)
        return QCoreApplication::translate("UFormFill", "Filled 1 field");
    return QCoreApplication::translate("UFormFill", "Filled %1 fields").arg(filledFields);
}

} // namespace

QString FillReport(int filledFields)
{
    return FillReport(TFillOutcome{filledFields, 0, {}, false});
}

QString FillReport(const TFillOutcome& outcome)
{
    const int filledFields = outcome.Filled;
    QStringList parts{FilledText(filledFields)};
    if (outcome.HiddenLeft > 0)
        parts.append(outcome.HiddenLeft == 1
                         ? QCoreApplication::translate("UFormFill", "1 hidden field left alone")
                         : QCoreApplication::translate("UFormFill", "%1 hidden fields left alone")
                               .arg(outcome.HiddenLeft));
    for (const QString& form : outcome.FormsLeft)
        parts.append(QCoreApplication::translate("UFormFill", "%1 left alone").arg(form));
    if (outcome.PasswordLeftOut)
        parts.append(
            QCoreApplication::translate("UFormFill", "the password left out: the page is not encrypted"));
    return parts.join(QStringLiteral(" \u00b7 "));
}
