/*
 * Checks the rules that decide what a form fill writes into a web page's fields. A field's name
 * goes through phrase rules and a table of name fragments; if they do not know it, its
 * autocomplete attribute and then its labels are asked. The answer is to write a value, to leave
 * the field alone, or unknown, and unknown alone lets the next source speak. PlanFormFill joins
 * these choices with the field's kind, type, visibility and form into a list of writes, and
 * FillReport puts the result into words. Expected values come from SampleProject, whose owner is
 * Ada Lovelace.
 */
#include "browser/UFormFill.h"
#include "support/SampleProject.h"

#include <QTest>

namespace {

// Builds the listing line of an INPUT element with no id and no inner text, so the name and the
// inner HTML are the parts that vary.
QString Line(const QString& name, const QString& innerHTML = {})
{
    return ElementLine(name, QString(), QStringLiteral("INPUT"), QStringLiteral("[object HTMLInputElement]"),
                       QString(), innerHTML);
}

} // namespace

// The tests go from single rules up to whole plans. Slots ending in _data fill the tables, and
// QTEST compares a result with the named column of the current row.
class TestFillRules : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndResultingValue_data()
    {
        QTest::addColumn<QString>("name");
        // Lists all matching rows, since one name can hold several fragments. The value of the
        // last one stays: "first_name" matches row 1, the full name, and row 2, the first name,
        // and ends as "Ada".
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("value"); // what stays in the field; null when nothing is written

        QTest::newRow("first_name") << "first_name" << QList<int>{1, 2} << "Ada";
        QTest::newRow("lastname") << "lastname" << QList<int>{1, 3} << "Lovelace";
        QTest::newRow("username") << "username" << QList<int>{1, 4} << "ada_l";
        // The name table alone gives the full name; the phrase rules read it as the user name it asks for.
        QTest::newRow("user_name") << "user_name" << QList<int>{1} << "ada_l";
        // Row 6 matches the "address" part; row 18 comes later, so the e-mail address stays and
        // not the street.
        QTest::newRow("email_address") << "email_address" << QList<int>{6, 18} << "ada@example.org";
        QTest::newRow("website_url") << "website_url" << QList<int>{12, 14} << "http://ada.example.org/";
        QTest::newRow("site_title") << "site_title" << QList<int>{13} << "Engines";
        QTest::newRow("recip_url") << "recip_url" << QList<int>{15} << "http://ada.example.org/links.html";
        QTest::newRow("source_url") << "source_url" << QList<int>{15} << "http://ada.example.org/links.html";
        QTest::newRow("directory_url")
            << "directory_url" << QList<int>{15} << "http://ada.example.org/links.html";
        QTest::newRow("state_province") << "state_province" << QList<int>{8, 9} << "Middlesex";
        QTest::newRow("postal_zip") << "postal_zip" << QList<int>{10, 11} << "NW1 2AB";
        QTest::newRow("description") << "description" << QList<int>{16} << "Notes on engines";
        QTest::newRow("confirm_password") << "confirm_password" << QList<int>{5} << "p4ss";
        // No rule matches, so the choice is Unknown, which the test recognises by the null value.
        QTest::newRow("category") << "category" << QList<int>{} << QString();
        // Capitals are lowered for the test only; the write keeps the page's spelling.
        QTest::newRow("Email") << "Email" << QList<int>{18} << "ada@example.org";
        QTest::newRow("CITY") << "CITY" << QList<int>{7} << "London";
        QTest::newRow("keywords") << "keywords" << QList<int>{17} << "engines, notes";
        QTest::newRow("empty") << "" << QList<int>{} << QString();
    }
    void rowsAndResultingValue()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, rows);
        QFETCH(QString, value);

        // The first check covers the name table alone, the second the final choice. They can
        // differ, as "user_name" shows.
        QCOMPARE(MatchingFieldNameRules(name), rows);
        const TFieldChoice choice = ChooseByName(name, TFillValues::FromProject(SampleProject()));
        QCOMPARE(choice.Action,
                 value.isNull() ? TFieldChoice::TAction::Unknown : TFieldChoice::TAction::Write);
        QCOMPARE(choice.Value, value);
    }

    // Names and labels that hold a fragment of the name table yet ask for something else, and a few that
    // look alike but do not.
    void phraseRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");       // 0: no phrase row, the name table decides
        QTest::addColumn<QString>("value"); // null: left alone

        // The "name" in these would bring the full name from the name table; the phrase row gives
        // the site's title instead.
        QTest::newRow("Site Name") << "Site Name" << 11 << "Engines";
        QTest::newRow("site_name") << "site_name" << 11 << "Engines";
        QTest::newRow("WebsiteName") << "WebsiteName" << 11 << "Engines";
        QTest::newRow("Business Name:") << "Business Name:" << 11 << "Engines";
        // A phrase row can also say that nothing fits. The field is then left alone, and the name
        // table, which would write the full name, is not asked. "Company website" below does get
        // the site address.
        QTest::newRow("company_name") << "company_name" << 10 << QString();
        QTest::newRow("Company website") << "Company website" << 8 << "http://ada.example.org/";
        QTest::newRow("linkback_url") << "linkback_url" << 7 << "http://ada.example.org/links.html";
        QTest::newRow("Link back URL") << "Link back URL" << 7 << "http://ada.example.org/links.html";
        QTest::newRow("Reciprocal page") << "Reciprocal page" << 7 << "http://ada.example.org/links.html";
        QTest::newRow("Business Website Address")
            << "Business Website Address" << 8 << "http://ada.example.org/";
        // The text tested is "Website:" with its colon. It has a row of its own, but
        // "website_title" and "website_description" match no phrase row and go on to the name
        // table.
        QTest::newRow("Website") << "Website:" << 9 << "http://ada.example.org/";
        QTest::newRow("website_title") << "website_title" << 0 << "Engines";
        QTest::newRow("website_description") << "website_description" << 0 << "Notes on engines";
        QTest::newRow("tags") << "tags" << 13 << "engines, notes";
        QTest::newRow("Anchor text") << "Anchor text" << 12 << "Engines";
        // The name table knows "state", so without this row a telephone field would get
        // "Middlesex".
        QTest::newRow("Phone (with state code)") << "Phone (with state code)" << 3 << QString();
        QTest::newRow("captcha_name") << "captcha_name" << 2 << QString();
        QTest::newRow("Security code") << "Security code" << 2 << QString();
        QTest::newRow("Comments for the editor") << "Comments for the editor" << 4 << QString();
        // Left alone although it holds "keywords", for which the name table would write the
        // project's keywords.
        QTest::newRow("Search keywords") << "Search keywords" << 1 << QString();
        // "Surname" ends in "name", so the name table alone would write the full name here.
        QTest::newRow("Surname") << "Surname" << 15 << "Lovelace";
        QTest::newRow("Postcode") << "Postcode" << 17 << "NW1 2AB";
        QTest::newRow("County") << "County" << 19 << "Middlesex";
        // Looks much like "County" above but must not get its value.
        QTest::newRow("Country") << "Country" << 0 << QString();
        QTest::newRow("Your e-mail address") << "Your e-mail address" << 0 << "ada@example.org";
        QTest::newRow("Your name") << "Your name" << 0 << "Ada Lovelace";
        QTest::newRow("social_facebook_url") << "social_facebook_url" << 5 << QString();
        // A second address line is left empty, while "address_1" gets the street from the name
        // table; otherwise the street would stand on the form twice.
        QTest::newRow("address_2") << "address_2" << 6 << QString();
        QTest::newRow("Address line 2") << "Address line 2" << 6 << QString();
        QTest::newRow("address_1") << "address_1" << 0 << "1 Analytical Way";
    }
    void phraseRules()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(QString, value);

        QCOMPARE(MatchingPhraseRule(text), row);
        const TFieldChoice choice = ChooseByName(text, TFillValues::FromProject(SampleProject()));
        // Without a value, row 0 means Unknown and another row means Leave. The difference matters
        // in PlanFormFill: after Unknown the hints are tried, after Leave they are not.
        if (value.isNull())
            QCOMPARE(choice.Action, row ? TFieldChoice::TAction::Leave : TFieldChoice::TAction::Unknown);
        else
            QCOMPARE(choice, (TFieldChoice{TFieldChoice::TAction::Write, value}));
    }

    void autocompleteTokens_data()
    {
        QTest::addColumn<QString>("attribute");
        // Needed beside the value, because Leave and Unknown both come with an empty one.
        QTest::addColumn<int>("action"); // TFieldChoice::TAction
        QTest::addColumn<QString>("value");

        const int write = int(TFieldChoice::TAction::Write);
        const int leave = int(TFieldChoice::TAction::Leave);
        const int unknown = int(TFieldChoice::TAction::Unknown);
        QTest::newRow("name") << "name" << write << "Ada Lovelace";
        QTest::newRow("given-name") << "given-name" << write << "Ada";
        QTest::newRow("family-name") << "family-name" << write << "Lovelace";
        QTest::newRow("username") << "username" << write << "ada_l";
        QTest::newRow("new-password") << "new-password" << write << "p4ss";
        QTest::newRow("current-password") << "current-password" << write << "p4ss";
        // Blanks around the token and its case do not count.
        QTest::newRow("email, capitals and blanks") << "  EMAIL " << write << "ada@example.org";
        QTest::newRow("url") << "url" << write << "http://ada.example.org/";
        QTest::newRow("street-address") << "street-address" << write << "1 Analytical Way";
        QTest::newRow("address-line1") << "address-line1" << write << "1 Analytical Way";
        // Level 2 is the town and level 1 the larger region around it, so the higher number is the
        // smaller place.
        QTest::newRow("address-level2") << "address-level2" << write << "London";
        QTest::newRow("address-level1") << "address-level1" << write << "Middlesex";
        QTest::newRow("postal-code") << "postal-code" << write << "NW1 2AB";
        // Tokens are split at blanks and tabs. The section and "billing" tokens say which address
        // is meant, not which field, so "postal-code" decides.
        QTest::newRow("section and purpose") << "section-owner billing\tpostal-code" << write << "NW1 2AB";
        QTest::newRow("webauthn after the field") << "username webauthn" << write << "ada_l";
        // From here to "cc-number" the purpose is known but the project has nothing for it, so the
        // field is left alone and its labels are not asked.
        QTest::newRow("tel") << "tel" << leave << "";
        QTest::newRow("tel-national") << "shipping tel-national" << leave << "";
        QTest::newRow("organization") << "organization" << leave << "";
        QTest::newRow("address-line2") << "address-line2" << leave << "";
        QTest::newRow("cc-number") << "cc-number" << leave << "";
        // "off" and "on" say nothing about the field's purpose, so they give Unknown and the
        // labels may still decide.
        QTest::newRow("off") << "off" << unknown << "";
        QTest::newRow("on") << "on" << unknown << "";
        QTest::newRow("made-up word") << "nope" << unknown << "";
        // Tokens are compared whole: "telephone" begins with "tel" but is not that token.
        QTest::newRow("telephone is not a token") << "telephone" << unknown << "";
        QTest::newRow("empty") << "" << unknown << "";
    }
    void autocompleteTokens()
    {
        QFETCH(QString, attribute);
        QFETCH(int, action);
        QFETCH(QString, value);
        const TFieldChoice choice =
            ChooseByAutocomplete(attribute, TFillValues::FromProject(SampleProject()));
        QCOMPARE(int(choice.Action), action);
        QCOMPARE(choice.Value, value);
    }

    void labelText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");

        QTest::newRow("plain") << "Site title:"
                               << "Site title:";
        // Runs of blanks and line breaks become one blank, and those at both ends go away.
        QTest::newRow("blanks") << "  Site\n   URL  *"
                                << "Site URL *";
        // The remark has to go before the rules see the label, or its "URL" could be taken for
        // what the field asks.
        QTest::newRow("remark in brackets") << "Title (max. 60 characters, no URL)"
                                            << "Title";
        // Nesting must be followed: the ")" closes only the inner bracket, and the text counts
        // again after the "]".
        QTest::newRow("square and nested") << "E-mail [never (ever) shown] address"
                                           << "E-mail address";
        // With no closing bracket, everything from the opening one to the end is dropped.
        QTest::newRow("unclosed bracket") << "Title (whatever follows"
                                          << "Title";
        // The sentence holds "name", "website" and "mail", which rules could pick up, so a text
        // like this counts as no label at all.
        QTest::newRow("instructions, not a label")
            << "Enter the name of your website; we check it within three days and mail you the result."
            << "";
    }
    void labelText()
    {
        QFETCH(QString, raw);
        QTEST(LabelText(raw), "label");
    }

    void planOneWritePerElement_data()
    {
        // Candidates and fields run side by side: entry i of both is the same element. A candidate
        // is the name as read from the listing, a field holds the page's own name, its kind, its
        // autocomplete attribute and its labels. A write carries the index, the page's name and
        // the value.
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QList<TFormField>>("fields");
        QTest::addColumn<bool>("byHints");
        QTest::addColumn<QList<TFieldWrite>>("writes");

        const TFieldKind text = TFieldKind::Text;
        // The repeated name gives two writes with their own indexes, 0 and 2, so both elements are
        // filled.
        QTest::newRow("names, repeated and case kept")
            << QStringList{"first_name", "Email", "first_name"}
            << QList<TFormField>{{"first_name", text, {}, {}},
                                 {"Email", text, {}, {}},
                                 {"first_name", text, {}, {}}}
            << true
            << QList<TFieldWrite>{
                   {0, "first_name", "Ada"}, {1, "Email", "ada@example.org"}, {2, "first_name", "Ada"}};
        // The first field is of kind Other and gets nothing, though its name, attribute and label
        // all say e-mail. The list box and the text box are written.
        QTest::newRow("what the fill leaves alone")
            << QStringList{"email", "title", "url"}
            << QList<TFormField>{{"email", TFieldKind::Other, "email", {"E-mail"}},
                                 {"title", TFieldKind::List, {}, {}},
                                 {"url", text, {}, {}}}
            << true << QList<TFieldWrite>{{1, "title", "Engines"}, {2, "url", "http://ada.example.org/"}};
        // "url" is settled by its name, so the attribute "email" and the label "Title" are not
        // asked. "company_name" is settled as well, by being left alone, so its label "Your name"
        // does not bring a value in.
        QTest::newRow("a name the rules decide wins over its labels")
            << QStringList{"url", "company_name"}
            << QList<TFormField>{{"url", text, "email", {"Title"}}, {"company_name", text, {}, {"Your name"}}}
            << true << QList<TFieldWrite>{{0, "url", "http://ada.example.org/"}};
        // For f1, "off" and "Field 1" say nothing, so the second label decides. The unnamed field
        // takes its attribute before its label. "tel" leaves f3 alone in spite of its label. For
        // f4 the first label shortens to "Comments", which leaves the field alone, and "Name" is
        // never reached.
        QTest::newRow("autocomplete, then the first label a rule knows")
            << QStringList{"f1", "", "f3", "f4"}
            << QList<TFormField>{{"f1", text, "off", {"Field 1", "Your e-mail"}},
                                 {"", text, "section-x email", {"Title"}},
                                 {"f3", text, "tel", {"Your name"}},
                                 {"f4", text, {}, {"Comments (your name and e-mail)", "Name"}}}
            << true << QList<TFieldWrite>{{0, "f1", "ada@example.org"}, {1, "", "ada@example.org"}};
        // " email " is listed as "email", so no name rule reaches it; "title;x" is listed as "title".
        QTest::newRow("names the listing cannot read go by their labels")
            << QStringList{"email", "title"}
            << QList<TFormField>{{" email ", text, {}, {"Your name"}}, {"title;x", text, {}, {}}} << true
            << QList<TFieldWrite>{{0, " email ", "Ada Lovelace"}};
        // With hints off, the attribute and label of f1 are ignored although both say e-mail.
        QTest::newRow("without hints only names count")
            << QStringList{"f1", "email"}
            << QList<TFormField>{{"f1", text, "email", {"E-mail"}}, {"email", text, {}, {}}} << false
            << QList<TFieldWrite>{{1, "email", "ada@example.org"}};
        // The name "region_id" says nothing, so the label "County" supplies the value, as it would
        // for a text box.
        QTest::newRow("a list box is read like a text box")
            << QStringList{"region_id"} << QList<TFormField>{{"region_id", TFieldKind::List, {}, {"County"}}}
            << true << QList<TFieldWrite>{{0, "region_id", "Middlesex"}};
    }
    void planOneWritePerElement()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QList<TFormField>, fields);
        QFETCH(bool, byHints);
        QTEST(PlanFormFill(candidates, fields, TFillValues::FromProject(SampleProject()), byHints).Writes,
              "writes");
    }

    void planWritesOnlyWhereAPersonWould_data()
    {
        QTest::addColumn<QList<TFormField>>("fields");
        QTest::addColumn<QList<TFormGroup>>("groups");
        QTest::addColumn<QList<TFieldWrite>>("writes");
        // Counts the fields that would have been written had they been visible.
        QTest::addColumn<int>("hiddenLeft");
        QTest::addColumn<QStringList>("formsLeft");

        const TFieldKind text = TFieldKind::Text;
        // Makes a text field without hints, so its name, input type, visibility and form decide.
        // The group is an index into the list of forms.
        const auto field = [](const char* name, const char* type, bool visible = true, int group = 0) {
            return TFormField{name, TFieldKind::Text, {}, {}, type, visible, group};
        };
        // Three fields are hidden but two are counted: no rule knows "category", so nothing was
        // held back there.
        QTest::newRow("hidden fields are counted, not written")
            << QList<TFormField>{field("title", "text"), field("email", "text", false),
                                 field("password", "password", false), field("category", "text", false)}
            << QList<TFormGroup>{} << QList<TFieldWrite>{{0, "title", "Engines"}} << 2 << QStringList{};
        // Works both ways: no password goes into a box that would show it, whether name or
        // attribute asks for it, and no e-mail address goes into a password box. The last member
        // of the expected writes, true, marks a password.
        QTest::newRow("the password goes into password boxes only")
            << QList<TFormField>{field("password", "text"),
                                 field("user_password", "password"),
                                 {"f3", text, "new-password", {}, "text", true, 0},
                                 {"f4", text, "new-password", {}, "password", true, 0},
                                 field("email", "password")}
            << QList<TFormGroup>{}
            << QList<TFieldWrite>{{1, "user_password", "p4ss", true}, {3, "f4", "p4ss", true}} << 0
            << QStringList{};
        // The form with title and URL is filled, and the e-mail and name fields of the newsletter
        // form are skipped and reported. The search form is not reported, as no rule knows its
        // field "q".
        QTest::newRow("the submission form beside a newsletter and a search")
            << QList<TFormField>{field("q", "text", true, 0),    field("email", "email", true, 1),
                                 field("name", "text", true, 1), field("title", "text", true, 2),
                                 field("url", "url", true, 2),   field("contact_email", "email", true, 2)}
            << QList<TFormGroup>{{"search-form /search Search"},
                                 {"newsletter /subscribe Subscribe Get our news"},
                                 {"/suggest Suggest Suggest a site"}}
            << QList<TFieldWrite>{{3, "title", "Engines"},
                                  {4, "url", "http://ada.example.org/"},
                                  {5, "contact_email", "ada@example.org"}}
            << 0 << QStringList{"the newsletter form"};
        // One recognised field in each form and none about the site, so no form is preferred.
        QTest::newRow("forms without site fields are all filled")
            << QList<TFormField>{field("email", "email", true, 0), field("name", "text", true, 1)}
            << QList<TFormGroup>{{"a"}, {"b"}}
            << QList<TFieldWrite>{{0, "email", "ada@example.org"}, {1, "name", "Ada Lovelace"}} << 0
            << QStringList{};
        // Each form has two recognised fields and both are filled. The fields of the two forms are
        // mixed, and the writes keep the order of the fields, not that of the forms.
        QTest::newRow("forms with as many site fields are all filled")
            << QList<TFormField>{field("title", "text", true, 0), field("login_name", "text", true, 1),
                                 field("username", "text", true, 1), field("description", "text", true, 0)}
            << QList<TFormGroup>{{"step 1"}, {"Sign in"}}
            << QList<TFieldWrite>{{0, "title", "Engines"},
                                  {1, "login_name", "ada_l"},
                                  {2, "username", "ada_l"},
                                  {3, "description", "Notes on engines"}}
            << 0 << QStringList{};
        // The title and URL of the first form are hidden: they count as left, but they do not make
        // the visible contact form give way.
        QTest::newRow("a hidden submission form does not outweigh a visible one")
            << QList<TFormField>{field("title", "text", false, 0), field("url", "url", false, 0),
                                 field("email", "email", true, 1)}
            << QList<TFormGroup>{{"a"}, {"contact us"}} << QList<TFieldWrite>{{2, "email", "ada@example.org"}}
            << 2 << QStringList{};
    }
    void planWritesOnlyWhereAPersonWould()
    {
        QFETCH(QList<TFormField>, fields);
        QFETCH(QList<TFormGroup>, groups);
        // The names are taken over unchanged, so this test covers none of the cases where the
        // listing reads a name differently.
        QStringList candidates;
        for (const TFormField& f : fields)
            candidates.append(f.Name);
        const TFillPlan plan =
            PlanFormFill(candidates, fields, TFillValues::FromProject(SampleProject()), true, groups);
        QTEST(plan.Writes, "writes");
        QTEST(plan.HiddenLeft, "hiddenLeft");
        QTEST(plan.FormsLeft, "formsLeft");
    }

    void formsLeftAreNamedByWhatTheySay_data()
    {
        // The hints are one string made of the form's names, its address and its button texts.
        // What they hold picks the wording; if nothing is known, the form is "another form".
        QTest::addColumn<QString>("hints");
        QTest::addColumn<QString>("name");
        QTest::newRow("newsletter") << "nl-form /lists/join Subscribe"
                                    << "the newsletter form";
        QTest::newRow("search") << "header-search /search Go"
                                << "the search form";
        // "loginform" and "Log In" are two spellings of the same thing, and the report uses one
        // wording for them.
        QTest::newRow("log-in") << "loginform /account Log In"
                                << "the log-in form";
        QTest::newRow("anything else") << "f2 /vote Vote"
                                       << "another form";
    }
    void formsLeftAreNamedByWhatTheySay()
    {
        QFETCH(QString, hints);
        QTEST(FormGroupName({hints}), "name");
    }

    void fillReportSaysWhatWasLeft_data()
    {
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<QStringList>("forms");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("report");
        // The parts come in a fixed order: filled, hidden, forms, password, with a middle dot
        // between them. The expected text is decoded from UTF-8 because the dot is not ASCII.
        QTest::newRow("all of it")
            << 7 << 3 << QStringList{"the newsletter form"} << true
            << QString::fromUtf8(
                   "Filled 7 fields \u00b7 3 hidden fields left alone \u00b7 the newsletter form "
                   "left alone \u00b7 the password left out: the page is not encrypted");
        // One field is "field", not "fields", in both parts, and the parts with nothing to tell
        // are missing.
        QTest::newRow("one hidden") << 1 << 1 << QStringList{} << false
                                    << QString::fromUtf8("Filled 1 field \u00b7 1 hidden field left alone");
        // With no hidden fields, no skipped forms and the password not left out, the first part
        // stands alone.
        QTest::newRow("nothing left") << 2 << 0 << QStringList{} << false << "Filled 2 fields";
    }
    void fillReportSaysWhatWasLeft()
    {
        QFETCH(int, filled);
        QFETCH(int, hidden);
        QFETCH(QStringList, forms);
        QFETCH(bool, password);
        QTEST(FillReport(TFillOutcome{filled, hidden, forms, password}), "report");
    }

    void fillReport()
    {
        // A bare count is accepted as well. Zero gets a sentence of its own instead of "Filled 0
        // fields".
        QCOMPARE(FillReport(0), QStringLiteral("No fields recognised on this page"));
        QCOMPARE(FillReport(1), QStringLiteral("Filled 1 field"));
        QCOMPARE(FillReport(9), QStringLiteral("Filled 9 fields"));
    }

    void derivedValues_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("firstTitle");

        // "$$" separates several titles in one string, and the part before the first one is used:
        // "Alpha$$Beta" gives "Alpha".
        QTest::newRow("both names") << "Ada"
                                    << "Lovelace"
                                    << "Alpha$$Beta"
                                    << "Ada Lovelace"
                                    << "Alpha";
        // The full name is first name, blank and last name with nothing trimmed, so two empty
        // names leave one blank. A list that begins with "$$" gives an empty first title; "Beta"
        // does not move up.
        QTest::newRow("no names") << ""
                                  << ""
                                  << "$$Beta"
                                  << " "
                                  << "";
        QTest::newRow("first only") << "Ada"
                                    << ""
                                    << ""
                                    << "Ada "
                                    << "";
        QTest::newRow("last only") << ""
                                   << "Lovelace"
                                   << "One"
                                   << " Lovelace"
                                   << "One";
        // One dollar sign is ordinary text, so the title ends at the "$$" and keeps both single
        // ones.
        QTest::newRow("single dollar") << "A"
                                       << "B"
                                       << "Cost $5$$x"
                                       << "A B"
                                       << "Cost $5";
    }
    void derivedValues()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, titles);
        TDProject p;
        p.FirstName = first;
        p.LastName = last;
        p.Titles = titles;
        // Descriptions and keywords get the same text as the titles and are checked against the
        // same column, since all three are split by one rule.
        p.Descriptions = titles;
        p.Keywords = titles;
        const TFillValues values = TFillValues::FromProject(p);
        QTEST(values.FullName, "fullName");
        QTEST(values.FirstTitle, "firstTitle");
        QTEST(values.FirstDescription, "firstTitle");
        QTEST(values.FirstKeywords, "firstTitle");
    }

    void candidates_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("candidates");

        // The unnamed field must keep its place in the list; without the empty entry the
        // candidates after it would no longer line up with their fields.
        QTest::newRow("names in order, empty kept")
            << QStringList{Line("title"), Line(""), Line("email")} << QStringList{"title", "", "email"};
        // The semicolon also ends the name part of a listing line, so a name that holds one is
        // read only up to it.
        QTest::newRow("cut at a semicolon")
            << QStringList{Line("title;main"), Line("url")} << QStringList{"title", "url"};
        // The tab and the control character U+0001 are trimmed like blanks, so these names differ
        // from the ones on the page.
        QTest::newRow("spaces and controls trimmed")
            << QStringList{Line(" email\t"), Line("\x01zip")} << QStringList{"email", "zip"};
        // "TagName :" ends in the same letters as the label "Name :", so a plain text search would
        // find a second name, INPUT, in the line.
        QTest::newRow("TagName is not a name label") << QStringList{Line("a")} << QStringList{"a"};
        // The label is found in any case inside the page's own HTML too, so "email" becomes an
        // extra candidate between the two real names.
        QTest::newRow("page text with the label, any case")
            << QStringList{Line("notes", "Your NAME :email; thanks"), Line("url")}
            << QStringList{"notes", "email", "url"};
        // The loop runs while the exact label is left, so text in the last line alone adds nothing.
        QTest::newRow("page text in the last line")
            << QStringList{Line("notes", "your name :email; thanks")} << QStringList{"notes"};
        // The exact label stands in the last line, so the search goes on. No semicolon follows it,
        // and the result is an empty candidate, not "rest".
        QTest::newRow("label without a semicolon after it")
            << QStringList{Line("notes", "Name :rest")} << QStringList{"notes", ""};
        QTest::newRow("no forms") << QStringList{} << QStringList{};
    }
    void candidates()
    {
        QFETCH(QStringList, lines);
        QTEST(ExtractFieldCandidates(lines), "candidates");
    }

    // The listing format is fixed because ExtractFieldCandidates reads it back: it looks for "Name
    // :" and stops at a semicolon. The inner HTML comes last and goes in unescaped, which is how
    // page text can add candidates.
    void elementLineFormat()
    {
        QCOMPARE(ElementLine("n", "i", "INPUT", "[object HTMLInputElement]", "t", "<b>h</b>"),
                 QStringLiteral("Name :n ; ID :i ; TagName :INPUT ; toString :[object HTMLInputElement] ; "
                                "innerText :t ; innerHTML :<b>h</b>"));
    }
};

QTEST_GUILESS_MAIN(TestFillRules)
#include "tst_fillrules.moc"
