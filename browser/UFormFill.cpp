#include "browser/UFormFill.h"

#include "store/UUtils.h"

#include <array>

namespace {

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

} // namespace

TFillValues TFillValues::FromProject(const TDProject& project)
{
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
    v.FirstTitle = FirstLine(project.Titles);
    v.MainURL = project.MainURL;
    v.RecpURL = project.RecpURL;
    v.FirstDescription = FirstLine(project.Descriptions);
    v.FirstKeywords = FirstLine(project.Keywords);
    v.Email = project.Email;
    return v;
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

    const QString label = QStringLiteral("Name :");
    QStringList candidates;
    while (text.contains(label, Qt::CaseSensitive))
        candidates.append(TrimControl(ExtractTagValue(label, QStringLiteral(";"), text)));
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

QList<TFieldAssignment> PlanFieldAssignments(const QStringList& candidates, const TFillValues& values)
{
    QList<TFieldAssignment> plan;
    for (const QString& candidate : candidates) {
        const QString lowered = LowerAscii(candidate);
        for (const TFieldNameRule& rule : FieldNameRules)
            if (RuleHolds(rule, lowered))
                plan.append({candidate, values.*rule.Value});
    }
    return plan;
}
