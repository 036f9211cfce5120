/*
 * Checks how form fields are matched to a project's values, from single words up to a whole page.
 * The rule tests give a name, label or autocomplete token and compare the action and value chosen
 * for the sample project; the plan tests then feed lists of fields through PlanFormFill, which
 * combines those rules with box type, length limit, visibility and form. Smaller groups cover what
 * comes before and after: reading names out of element lines, cutting values to a limit, taking
 * project lines in turn and wording the report. Inputs and expected results sit in the _data
 * functions, one row per case.
 */
#include "browser/UFormFill.h"
#include "support/SampleProject.h"

#include <QTest>

namespace {

// An element line in which only the name and the inner HTML vary; the ID and the inner text stay
// empty. That is enough for the candidate tests, which read names and any page text that looks
// like one.
QString Line(const QString& name, const QString& innerHTML = {})
{
    return ElementLine(name, QString(), QStringLiteral("INPUT"), QStringLiteral("[object HTMLInputElement]"),
                       QString(), innerHTML);
}

} // namespace

class TestFillRules : public QObject
{
    Q_OBJECT

private slots:
    void namesAndResultingValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // what stays in the field; null when nothing is written

        QTest::newRow("first_name") << "first_name"
                                    << "Ada";
        // Works without a separator: "lastname" is read like last_name would be.
        QTest::newRow("lastname") << "lastname"
                                  << "Lovelace";
        QTest::newRow("username") << "username"
                                  << "ada_l";
        // The name table alone gives the full name; the phrase rules read it as the user name it asks for.
        QTest::newRow("user_name") << "user_name"
                                   << "ada_l";
        QTest::newRow("email_address") << "email_address"
                                       << "ada@example.org";
        QTest::newRow("website_url") << "website_url"
                                     << "http://ada.example.org/";
        // The value is the first of the project's titles; the same word "Engines" marks the site
        // title in the rows of the other tests.
        QTest::newRow("site_title") << "site_title"
                                    << "Engines";
        // This name and the next two hold "url" as website_url does, yet they ask for the page
        // that carries the link back, so they get links.html and not the site's address.
        QTest::newRow("recip_url") << "recip_url"
                                   << "http://ada.example.org/links.html";
        QTest::newRow("source_url") << "source_url"
                                    << "http://ada.example.org/links.html";
        QTest::newRow("directory_url") << "directory_url"
                                       << "http://ada.example.org/links.html";
        QTest::newRow("state_province") << "state_province"
                                        << "Middlesex";
        QTest::newRow("postal_zip") << "postal_zip"
                                    << "NW1 2AB";
        QTest::newRow("description") << "description"
                                     << "Notes on engines";
        // A confirmation gets the same password as the first box when it is read by name alone.
        QTest::newRow("confirm_password") << "confirm_password"
                                          << "p4ss";
        // The project has no value for a category, so the expected value is null. That is
        // different from an empty string: the test turns null into the action Unknown.
        QTest::newRow("category") << "category" << QString();
        // Capitals are lowered for the test only; the write keeps the page's spelling.
        QTest::newRow("Email") << "Email"
                               << "ada@example.org";
        QTest::newRow("CITY") << "CITY"
                              << "London";
        QTest::newRow("keywords") << "keywords"
                                  << "engines, notes";
        // A field without a name gives no ground for a choice.
        QTest::newRow("empty") << "" << QString();
    }
    void namesAndResultingValue()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);

        // No language is passed, so the words of all languages may take part.
        const TFieldChoice choice = ChooseByName(name, TFillValues::FromProject(SampleProject()));
        QCOMPARE(choice.Action,
                 value.isNull() ? TFieldChoice::TAction::Unknown : TFieldChoice::TAction::Write);
        QCOMPARE(choice.Value, value);
    }

    // Every rule's example, from a real form of its language, reads as the rule says, in its language and
    // on a page that names none.
    void everyRuleDecidesItsExample_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("example");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("value");
        // Values are worked out once here; the test builds them again from the same sample
        // project, so both sides agree.
        const TFillValues values = TFillValues::FromProject(SampleProject());
        for (const TRuleExample& rule : RuleExamples()) {
            // Source is a pointer to a member of TFillValues, applied to the values with .*; it is
            // null for a rule that writes nothing, and the expected value is then empty.
            const QString value = rule.Source ? values.*rule.Source : QString();
            // Each example runs twice, once on a page in its own language and once on a page that
            // names none. A rule that wins in its own language can still lose to another
            // language's rule in the second run.
            for (const QString& language : {rule.Language, QString()})
                QTest::addRow("%s %s%s", qPrintable(rule.Language), qPrintable(rule.Example),
                              language.isEmpty() ? " (no language)" : "")
                    << language << rule.Example << int(rule.Action) << value;
        }
    }
    void everyRuleDecidesItsExample()
    {
        QFETCH(QString, language);
        QFETCH(QString, example);
        QFETCH(int, action);
        QFETCH(QString, value);
        const TFieldChoice choice =
            ChooseByName(example, TFillValues::FromProject(SampleProject()), language);
        // Compared as int because the data column stores the action that way.
        QCOMPARE(int(choice.Action), action);
        QCOMPARE(choice.Value, value);
    }

    // Names and labels that hold a fragment of the name table yet ask for something else, and a few that
    // look alike but do not.
    void phraseRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("value");

        const int write = int(TFieldChoice::TAction::Write);
        // Leave means a rule recognised the field and decided against writing; Unknown means no
        // rule matched. The planner treats them differently: after Unknown it can still try
        // another label or the name, after Leave it does not.
        const int leave = int(TFieldChoice::TAction::Leave);
        const int unknown = int(TFieldChoice::TAction::Unknown);
        // The word "name" alone would give the person's name; together with "site" it asks for the
        // title. The rows that follow show the same with other spellings and with business and
        // product.
        QTest::newRow("Site Name") << "Site Name" << write << "Engines";
        QTest::newRow("site_name") << "site_name" << write << "Engines";
        QTest::newRow("WebsiteName") << "WebsiteName" << write << "Engines";
        QTest::newRow("Business Name:") << "Business Name:" << write << "Engines";
        QTest::newRow("Product name") << "Product name" << write << "Engines";
        // A company's name is recognised and left empty, while a company's website, in the next
        // row, is the site's address.
        QTest::newRow("company_name") << "company_name" << leave << "";
        QTest::newRow("Company website") << "Company website" << write << "http://ada.example.org/";
        // Holds "url" but asks for the page with the link back, whether written as one word, as
        // several, or as "Reciprocal page" without any "url".
        QTest::newRow("linkback_url") << "linkback_url" << write << "http://ada.example.org/links.html";
        QTest::newRow("Link back URL") << "Link back URL" << write << "http://ada.example.org/links.html";
        QTest::newRow("Reciprocal page") << "Reciprocal page" << write << "http://ada.example.org/links.html";
        // The word "address" here means a web address, so it must not bring the street.
        QTest::newRow("Business Website Address")
            << "Business Website Address" << write << "http://ada.example.org/";
        QTest::newRow("Website") << "Website:" << write << "http://ada.example.org/";
        // "website" followed by a more exact word: the title or the description wins over the
        // address that "website" alone gives.
        QTest::newRow("website_title") << "website_title" << write << "Engines";
        QTest::newRow("website_description") << "website_description" << write << "Notes on engines";
        QTest::newRow("tags") << "tags" << write << "engines, notes";
        QTest::newRow("Anchor text") << "Anchor text" << write << "Engines";
        // "state" and "code" belong to a remark about the telephone number; without the phone rule
        // the field would be taken for a region.
        QTest::newRow("Phone (with state code)") << "Phone (with state code)" << leave << "";
        // Holds "name" and must still stay empty, because the answer is something a person reads
        // off the page.
        QTest::newRow("captcha_name") << "captcha_name" << leave << "";
        QTest::newRow("Security code") << "Security code" << leave << "";
        QTest::newRow("Comments for the editor") << "Comments for the editor" << leave << "";
        // The word "search" turns a keywords field into a search box, so the keywords that "tags"
        // gets are not written here.
        QTest::newRow("Search keywords") << "Search keywords" << leave << "";
        // Ends in "name" but asks for the last name alone.
        QTest::newRow("Surname") << "Surname" << write << "Lovelace";
        QTest::newRow("Postcode") << "Postcode" << write << "NW1 2AB";
        QTest::newRow("County") << "County" << write << "Middlesex";
        // One letter away from County above, which gives the state. No rule knows it, so the
        // action is Unknown and not Leave.
        QTest::newRow("Country") << "Country" << unknown << "";
        QTest::newRow("Your e-mail address") << "Your e-mail address" << write << "ada@example.org";
        QTest::newRow("Your name") << "Your name" << write << "Ada Lovelace";
        QTest::newRow("social_facebook_url") << "social_facebook_url" << leave << "";
        QTest::newRow("address_2") << "address_2" << leave << "";
        QTest::newRow("Address line 2") << "Address line 2" << leave << "";
        QTest::newRow("address_1") << "address_1" << write << "1 Analytical Way";
        // The people a form asks for are the submitter.
        QTest::newRow("Contact person") << "Contact person" << write << "Ada Lovelace";
        QTest::newRow("Owner") << "Owner" << write << "Ada Lovelace";
        QTest::newRow("Submitted by") << "Submitted by:" << write << "Ada Lovelace";
        // "owner" alone gives the full name; with "email" beside it the e-mail address wins.
        QTest::newRow("owner_email") << "owner_email" << write << "ada@example.org";
        QTest::newRow("Contact person e-mail") << "Contact person e-mail" << write << "ada@example.org";
        QTest::newRow("What is your site about?")
            << "What is your site about?" << write << "Notes on engines";
        // Other pages of the site are the person's to pick.
        QTest::newRow("Deep link 1 title") << "Deep link 1 title" << leave << "";
        QTest::newRow("deeplink_url_1") << "deeplink_url_1" << leave << "";
        QTest::newRow("Additional URL") << "Additional URL" << leave << "";
        // The e-mail words come before the address and name words they hold.
        QTest::newRow("E-mail address") << "E-mail address" << write << "ada@example.org";
        QTest::newRow("Confirm e-mail") << "Confirm e-mail" << write << "ada@example.org";
        // Repeat carries no value of its own: the planner has to look at the box before it, which
        // a single name cannot show.
        QTest::newRow("Retype") << "Retype:" << int(TFieldChoice::TAction::Repeat) << "";
        QTest::newRow("Login password") << "Login password" << write << "p4ss";
    }
    void phraseRules()
    {
        QFETCH(QString, text);
        QFETCH(int, action);
        QFETCH(QString, value);

        const TFieldChoice choice = ChooseByName(text, TFillValues::FromProject(SampleProject()));
        QCOMPARE(int(choice.Action), action);
        // For Leave, Unknown and Repeat the value must be empty, so a caller that reads it without
        // looking at the action gets nothing.
        QCOMPARE(choice.Value, value);
    }

    // A word of one language never reads a field of another: French "nom" is the last name where the page
    // is French, and no English word; accents and letter case do not count.
    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // null: nothing written

        // Without a language an English reader would find no word here; the page's language is
        // what makes it the last name.
        QTest::newRow("fr nom") << "fr"
                                << "Nom"
                                << "Lovelace";
        QTest::newRow("fr Votre nom") << "fr"
                                      << "Votre nom :"
                                      << "Lovelace";
        // "prénom" ends in "nom" and still gives the first name, so the longer word decides.
        QTest::newRow("fr prénom") << "fr"
                                   << "Prénom"
                                   << "Ada";
        // Capitals without the accent read like the accented form above.
        QTest::newRow("fr PRENOM") << "fr"
                                   << "PRENOM"
                                   << "Ada";
        // "nom" next to "site" is the title, the French counterpart of Site Name.
        QTest::newRow("fr nom du site") << "fr"
                                        << "Nom du site"
                                        << "Engines";
        QTest::newRow("fr mots-clés") << "fr"
                                      << "Mots-clés"
                                      << "engines, notes";
        // The underscore counts as a word break, so a field name reads like the label in the row
        // above.
        QTest::newRow("fr mots cles, no accents") << "fr"
                                                  << "mots_cles"
                                                  << "engines, notes";
        // "Adresse" means the web address beside "URL" and the street when it stands alone, as in
        // the next row.
        QTest::newRow("fr adresse URL") << "fr"
                                        << "Adresse URL"
                                        << "http://ada.example.org/";
        QTest::newRow("fr adresse") << "fr"
                                    << "Adresse"
                                    << "1 Analytical Way";
        QTest::newRow("en name") << "en"
                                 << "Name"
                                 << "Ada Lovelace";
        // The null value asks only that nothing is written; whether the action is Leave or Unknown
        // does not matter here.
        QTest::newRow("en nom is no word") << "en"
                                           << "Nom" << QString();
        // Spanish "nombre" is the first name. Beside "apellidos" it becomes the full name, and
        // "apellidos" alone is the last name.
        QTest::newRow("es nombre is no nom") << "es"
                                             << "Nombre"
                                             << "Ada";
        QTest::newRow("es nombre y apellidos") << "es"
                                               << "Nombre y apellidos"
                                               << "Ada Lovelace";
        QTest::newRow("es apellidos") << "es"
                                      << "Apellidos"
                                      << "Lovelace";
        // A whole sentence as label: "enlace" is enough to ask for the page with the link back,
        // although "página" comes first.
        QTest::newRow("es enlace recíproco") << "es"
                                             << "la página donde está nuestro enlace"
                                             << "http://ada.example.org/links.html";
        QTest::newRow("de vorname") << "de"
                                    << "vorname"
                                    << "Ada";
        QTest::newRow("de nachname") << "de"
                                     << "nachname"
                                     << "Lovelace";
        // The capital form of ß is SS, so the label is matched in a spelling that has no ß in it.
        QTest::newRow("de Straße") << "de"
                                   << "STRASSE"
                                   << "1 Analytical Way";
        // Holds "Adresse" as well, yet the e-mail words win over the street.
        QTest::newRow("de E-Mail-Adresse") << "de"
                                           << "E-Mail-Adresse"
                                           << "ada@example.org";
        QTest::newRow("de PLZ / Ort") << "de"
                                      << "Ort"
                                      << "London";
        // "ort" stands inside "Sortierung", so the town rule must match whole words.
        QTest::newRow("de ort is no word in Sort") << "de"
                                                   << "Sortierung" << QString();
        QTest::newRow("it nome") << "it"
                                 << "Nome"
                                 << "Ada";
        QTest::newRow("it cognome") << "it"
                                    << "Cognome"
                                    << "Lovelace";
        // "CAP" is the Italian postal code. The two rows after next keep it apart from the English
        // word and from "Captcha", which begins with the same three letters.
        QTest::newRow("it CAP") << "it"
                                << "CAP"
                                << "NW1 2AB";
        QTest::newRow("en cap is no postal code") << "en"
                                                  << "Cap" << QString();
        QTest::newRow("it cap is no captcha") << "it"
                                              << "Captcha" << QString();
        QTest::newRow("pt sobrenome") << "pt"
                                      << "Sobrenome"
                                      << "Lovelace";
        // A password word is recognised by name even though nothing here says what type the box
        // has; holding the password back from plain text boxes is the planner's work.
        QTest::newRow("pt senha in a text box's name") << "pt"
                                                       << "senha"
                                                       << "p4ss";
        QTest::newRow("nl achternaam") << "nl"
                                       << "Achternaam"
                                       << "Lovelace";
        // Dutch "naam" beside "website" gives the title, like "nom du site" and "Site Name".
        QTest::newRow("nl naam van de website") << "nl"
                                                << "Naam van de website"
                                                << "Engines";
        QTest::newRow("nl words are not German") << "de"
                                                 << "Achternaam" << QString();
        // The German word is not used on a Dutch page, but "name" inside it still matches, so the
        // full name is written and not the last name.
        QTest::newRow("German words are not Dutch") << "nl"
                                                    << "Nachname"
                                                    << "Ada Lovelace";
        // The same text as in the row above: with no language given the German rule applies again
        // and gives the last name.
        QTest::newRow("a page of no language reads them all") << ""
                                                              << "Nachname"
                                                              << "Lovelace";
    }
    void languages()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, value);
        const TFieldChoice choice = ChooseByName(text, TFillValues::FromProject(SampleProject()), language);
        // For a null value only the absence of a write is checked; otherwise action and value are
        // compared together.
        if (value.isNull())
            QVERIFY2(choice.Action != TFieldChoice::TAction::Write, qPrintable(choice.Value));
        else
            QCOMPARE(choice, (TFieldChoice{TFieldChoice::TAction::Write, value}));
    }

    void genericNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("generic");
        // Generic names say nothing about the content: a bare word such as "text", a number, or a
        // short word or letter followed by a number in several notations.
        for (const char* name : {"name", "text", "value", "input1", "field_3", "entry.123", "fld[4]", "q1",
                                 "f3", "Field-12", "campo1", "7"})
            QTest::newRow(name) << name << true;
        // Near misses. "title2" keeps its meaning despite the number, "names" is not the bare word
        // "name", and a single letter without a number does not count. The empty name is not
        // generic either.
        for (const char* name :
             {"email", "first_name", "names", "title2", "f", "q", "site_url", "", "username"})
            QTest::newRow(*name ? name : "empty") << name << false;
    }
    void genericNames()
    {
        QFETCH(QString, name);
        QTEST(IsGenericFieldName(name), "generic");
    }

    void valuesWithinALimit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("source"); // title, description, keywords or email
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("within"); // null: left
        // 51 characters long, so it exceeds both the limit of 30 and the limit of 40 used below.
        const QString title = "A History of the Analytical Engine and its Programs";
        // -1 stands for a box without a limit, and the value comes back unchanged.
        QTest::newRow("no limit") << title << QStringList{title} << "title" << -1 << title;
        // The limit is inclusive: seven characters fit a box of seven.
        QTest::newRow("fits exactly") << "Engines" << QStringList{"Engines"} << "title" << 7 << "Engines";
        // The title is too long for 30, so the project's lines are tried in order. The second has
        // 25 characters and is taken; "Engines" would fit too but comes later.
        QTest::newRow("the first line that fits")
            << title << QStringList{title, "Analytical Engine history", "Engines"} << "title" << 30
            << "Analytical Engine history";
        // No line fits 40 characters, the second having 45, so the value is cut. Forty characters
        // end inside "its", and going back to the last whole word leaves 38.
        QTest::newRow("cut after the last whole word")
            << title << QStringList{title, "A much longer second title than the box takes"} << "title" << 40
            << "A History of the Analytical Engine and";
        // One word of 20 characters has no place to be cut at 5, so the result is null and the
        // field is left, not filled with part of a word.
        QTest::newRow("no whole word fits") << "Supercalifragilistic" << QStringList{"Supercalifragilistic"}
                                            << "description" << 5 << QString();
        // The first 17 characters end with the comma after "engines"; the cut text drops it and
        // keeps 16.
        QTest::newRow("a cut description drops the comma")
            << "Notes on engines, looms and tables" << QStringList{"Notes on engines, looms and tables"}
            << "description" << 17 << "Notes on engines";
        // The first keyword takes 17 characters, and the second with its comma would bring it to
        // 36. The list ends there: "looms" would still fit in 30, but later keywords are not
        // pulled forward.
        QTest::newRow("keywords: whole keywords only")
            << "analytical engine, difference engine, looms"
            << QStringList{"analytical engine, difference engine, looms"} << "keywords" << 30
            << "analytical engine";
        // "looms" would fit in 8, but the first keyword does not, so nothing is written.
        QTest::newRow("keywords: none fits")
            << "analytical engine, looms" << QStringList{} << "keywords" << 8 << QString();
        // The address has 15 characters. Part of it would be a different address, so null comes
        // back for a limit of 10.
        QTest::newRow("an e-mail address is never cut")
            << "ada@example.org" << QStringList{} << "email" << 10 << QString();
    }
    void valuesWithinALimit()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, lines);
        QFETCH(QString, source);
        QFETCH(int, maxLength);
        // The member tells ValueWithin which cutting rule applies: words for titles and
        // descriptions, whole keywords for keywords, none for the e-mail address. Any source text
        // other than the three named ends up as e-mail.
        const TFieldChoice::TSource member = source == "title"         ? &TFillValues::FirstTitle
                                             : source == "description" ? &TFillValues::FirstDescription
                                             : source == "keywords"    ? &TFillValues::FirstKeywords
                                                                       : &TFillValues::Email;
        QTEST(ValueWithin(value, lines, member, maxLength), "within");
    }

    void regionSpellings_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("spellings");
        // The kind of spelling given comes first and the other one after it, so a caller can try
        // the project's own form before the alternative.
        QTest::newRow("US name") << "California" << QStringList{"California", "CA"};
        // The code is found in any letter case and returned in its usual capitals.
        QTest::newRow("US code, any case") << "ny" << QStringList{"NY", "New York"};
        // Found without the accent, and returned with it.
        QTest::newRow("Canadian name without its accent") << "quebec" << QStringList{"Québec", "QC"};
        QTest::newRow("Canadian code") << "ON" << QStringList{"ON", "Ontario"};
        QTest::newRow("Australian name") << "New South Wales" << QStringList{"New South Wales", "NSW"};
        // The code alone cannot tell the two countries apart, so both full names follow it.
        QTest::newRow("a code of two countries")
            << "WA" << QStringList{"WA", "Washington", "Western Australia"};
        // A region outside the tables gives an empty list, not a list with the region itself in
        // it.
        QTest::newRow("a county") << "Middlesex" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void regionSpellings()
    {
        QFETCH(QString, region);
        QTEST(RegionSpellings(region), "spellings");
    }

    // The box's type overrules what its name or label says, boxes that repeat the one before take its
    // value, values longer than a box takes are left and named, and the empty boxes of the form filled are
    // named for the person.
    void planByTypeLimitRepeatAndWhatIsLeft()
    {
        // A visible text box with an optional limit and form number. MaxLength is set after the
        // initializer because that list stops at the group; -1 means no limit.
        const auto box = [](const char* name, const char* type, QStringList labels = {}, int maxLength = -1,
                            int group = 0) {
            TFormField field{name, TFieldKind::Text, {}, labels, type, true, group};
            field.MaxLength = maxLength;
            return field;
        };
        TFormField category{"cat", TFieldKind::List, {}, {"Category:"}, {}, true, 0};
        TFormField chosen{"pr", TFieldKind::List, {}, {"PageRank"}, {}, true, 0};
        // A list box that already has a choice counts as done, so it must not turn up among the
        // fields left for the person.
        chosen.Empty = false;
        // The index in each remark is the position the expected writes refer to. Fields 0 to 12
        // belong to form 0, the last three to form 1.
        const QList<TFormField> fields{
            box("website", "url", {"Adresse"}), // 0: a title or street by its words, an address box
            box("login", "email", {"Login"}),   // 1: an e-mail box takes the e-mail address
            box("contact_name", "tel", {"Contact number"}), // 2: a telephone box takes nothing
            box("postal", "number"),                        // 3: "NW1 2AB" is no number
            box("em", "text", {"E-mail"}),                  // 4
            box("again", "text", {"Retype"}),               // 5: repeats the e-mail box
            box("pw", "password", {"Password"}),            // 6
            box("pw2", "password", {"Confirm"}),            // 7: repeats the password
            box("title", "text", {"Title"}, 4),             // 8: no line and no whole word fits
            box("contact_email", "email", {"E-mail"}, 8),   // 9: never cut
            category,                                       // 10: left for the person
            chosen,                                         // 11: already chosen
            box("code", "text", {"Security code *"}),       // 12: left for the person
            box("other_email", "email", {"E-mail"}, -1, 1), // 13: another form, left alone
            box("other_title", "text", {"Title"}, -1, 1),   // 14
            box("other_note", "text", {"Note"}, -1, 1),     // 15: not named, its form is left
        };
        // The names run in field order, one per field, so position i means the same field in both
        // lists.
        QStringList names;
        for (const TFormField& f : fields)
            names.append(f.Name);
        TFillValues values = TFillValues::FromProject(SampleProject());
        // The two forms have hint texts that say nothing, so the choice between them rests on
        // their fields: form 0 has a site address and a title, form 1 a title only.
        const TFillPlan plan = PlanFormFill(names, fields, values, true, {{"a"}, {"b"}});
        // The labels "Adresse" and "Login" lose to the types url and email in fields 0 and 1.
        // Fields 5 and 7 have no value of their own and repeat fields 4 and 6. The last member
        // marks the password writes.
        QCOMPARE(plan.Writes, (QList<TFieldWrite>{{0, "website", "http://ada.example.org/"},
                                                  {1, "login", "ada@example.org"},
                                                  {4, "em", "ada@example.org"},
                                                  {5, "again", "ada@example.org"},
                                                  {6, "pw", "p4ss", true},
                                                  {7, "pw2", "p4ss", true}}));
        // Neither value fits: "Engines" has 7 characters for a box of 4, the e-mail address 15 for
        // a box of 8. Each field is named by its label.
        QCOMPARE(plan.TooLong, (QStringList{"Title", "E-mail"}));
        // Names come in page order, by label without the closing colon or star, or by field name
        // where there is no label, as for "postal".
        QCOMPARE(plan.LeftForYou, (QStringList{"Contact number", "postal", "Category", "Security code"}));
        // Form 1 counts as left because it has fields that could have been written; its hint text
        // "b" gives it no better name.
        QCOMPARE(plan.FormsLeft, QStringList{"another form"});
    }

    void aStateListTakesEitherSpelling()
    {
        TDProject project = SampleProject();
        // The sample project's own county has no second spelling, so a state that has one is set
        // here.
        project.State = QStringLiteral("CA");
        // Both fields carry the same label and differ in kind, so any difference between the
        // writes comes from list box against text box.
        const TFillPlan plan = PlanFormFill(
            {"state", "region"},
            {{"state", TFieldKind::List, {}, {"State"}}, {"region", TFieldKind::Text, {}, {"State"}}},
            TFillValues::FromProject(project), true);
        // The list may offer the full name; a text box takes the project's own spelling.
        QCOMPARE(plan.Writes,
                 (QList<TFieldWrite>{{0, "state", "CA", false, {"California"}}, {1, "region", "CA"}}));
    }

    void autocompleteTokens_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<int>("action"); // TFieldChoice::TAction
        QTest::addColumn<QString>("value");

        // The actions are stored as int for the data table and converted back by comparison in the
        // test.
        const int write = int(TFieldChoice::TAction::Write);
        const int leave = int(TFieldChoice::TAction::Leave);
        const int unknown = int(TFieldChoice::TAction::Unknown);
        QTest::newRow("name") << "name" << write << "Ada Lovelace";
        QTest::newRow("given-name") << "given-name" << write << "Ada";
        QTest::newRow("family-name") << "family-name" << write << "Lovelace";
        QTest::newRow("username") << "username" << write << "ada_l";
        // A new and a current password both take the project's one password. Whether the box may
        // receive it depends on its type, which the planner checks.
        QTest::newRow("new-password") << "new-password" << write << "p4ss";
        QTest::newRow("current-password") << "current-password" << write << "p4ss";
        // Blanks at the ends and letter case do not matter.
        QTest::newRow("email, capitals and blanks") << "  EMAIL " << write << "ada@example.org";
        QTest::newRow("url") << "url" << write << "http://ada.example.org/";
        // The whole street and its first line both take the project's street; address-line2 below
        // is left.
        QTest::newRow("street-address") << "street-address" << write << "1 Analytical Way";
        QTest::newRow("address-line1") << "address-line1" << write << "1 Analytical Way";
        // Level 2 is the town and level 1 the region, so a higher number means a smaller place.
        QTest::newRow("address-level2") << "address-level2" << write << "London";
        QTest::newRow("address-level1") << "address-level1" << write << "Middlesex";
        QTest::newRow("postal-code") << "postal-code" << write << "NW1 2AB";
        // Section and billing words in front are skipped, and a tab separates tokens just as a
        // blank does.
        QTest::newRow("section and purpose") << "section-owner billing\tpostal-code" << write << "NW1 2AB";
        // The field token is not always the last one: "webauthn" may follow it and is passed over.
        QTest::newRow("webauthn after the field") << "username webauthn" << write << "ada_l";
        // The tokens from here to cc-number are real ones for data the project does not hold. They
        // give Leave, so that a label or name beside them cannot bring in a wrong value.
        QTest::newRow("tel") << "tel" << leave << "";
        QTest::newRow("tel-national") << "shipping tel-national" << leave << "";
        QTest::newRow("organization") << "organization" << leave << "";
        QTest::newRow("address-line2") << "address-line2" << leave << "";
        QTest::newRow("cc-number") << "cc-number" << leave << "";
        // "off" and "on" say nothing about the content, so they give Unknown and the labels and
        // the name still get their turn.
        QTest::newRow("off") << "off" << unknown << "";
        QTest::newRow("on") << "on" << unknown << "";
        QTest::newRow("made-up word") << "nope" << unknown << "";
        // Starts with "tel" but must not match it: tokens are compared whole.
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
        // A run of blanks, line breaks included, becomes one blank, and the ends are trimmed. The
        // star stays.
        QTest::newRow("blanks") << "  Site\n   URL  *"
                                << "Site URL *";
        // The remark is dropped with its brackets; left in, "URL" would make a title field look
        // like an address field.
        QTest::newRow("remark in brackets") << "Title (max. 60 characters, no URL)"
                                            << "Title";
        // The inner pair must not end the outer remark, or "shown]" would stay behind. The words
        // around it are joined by a single blank.
        QTest::newRow("square and nested") << "E-mail [never (ever) shown] address"
                                           << "E-mail address";
        // Without a closing bracket the remark runs to the end of the text.
        QTest::newRow("unclosed bracket") << "Title (whatever follows"
                                          << "Title";
        // A long sentence gives an empty label. Its words "name", "website" and "mail" would
        // otherwise each match a rule.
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
        // Candidates are names as read from the listing, fields are what is known about the same
        // elements; the two lists run in step.
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QList<TFormField>>("fields");
        QTest::addColumn<bool>("byHints");
        QTest::addColumn<QList<TFieldWrite>>("writes");

        const TFieldKind text = TFieldKind::Text;
        // Two fields share a name, so the write carries the position too. "Email" keeps its
        // capital, because the page is searched by that exact name.
        QTest::newRow("names, repeated and case kept")
            << QStringList{"first_name", "Email", "first_name"}
            << QList<TFormField>{{"first_name", text, {}, {}},
                                 {"Email", text, {}, {}},
                                 {"first_name", text, {}, {}}}
            << true
            << QList<TFieldWrite>{
                   {0, "first_name", "Ada"}, {1, "Email", "ada@example.org"}, {2, "first_name", "Ada"}};
        // A field of kind Other is not written, although its name, token and label all say e-mail.
        // A list box is, and the positions in the writes still count the skipped field.
        QTest::newRow("what the fill leaves alone")
            << QStringList{"email", "title", "url"}
            << QList<TFormField>{{"email", TFieldKind::Other, "email", {"E-mail"}},
                                 {"title", TFieldKind::List, {}, {}},
                                 {"url", text, {}, {}}}
            << true << QList<TFieldWrite>{{1, "title", "Engines"}, {2, "url", "http://ada.example.org/"}};
        // A person reads the label: where it and the name disagree, the label decides, unless it says
        // nothing a rule knows; a name that marks a field to leave stays left.
        QTest::newRow("the autocomplete token and the labels decide over a name")
            << QStringList{"url", "company_name", "name", "title"}
            << QList<TFormField>{{"url", text, "email", {"Title"}},
                                 {"company_name", text, {}, {"Your name"}},
                                 {"name", text, {}, {"Website name"}},
                                 {"title", text, {}, {"Please fill in"}}}
            << true
            << QList<TFieldWrite>{
                   {0, "url", "ada@example.org"}, {2, "name", "Engines"}, {3, "title", "Engines"}};
        // "name" labelled "Category" stays empty instead of taking the person's name, and so does
        // field_3, whose label no rule knows. The same "name" without any label, at position 5,
        // does decide and gets the full name.
        QTest::newRow("a generic name never decides against a label")
            << QStringList{"name", "text", "input2", "field_3", "entry.123", "name"}
            << QList<TFormField>{{"name", text, {}, {"Category"}},
                                 {"text", text, {}, {"What is your site about?"}},
                                 {"input2", text, {}, {"Website URL"}},
                                 {"field_3", text, {}, {"Your favourite colour"}},
                                 {"entry.123", text, {}, {"Contact person"}},
                                 {"name", text, {}, {}}}
            << true
            << QList<TFieldWrite>{{1, "text", "Notes on engines"},
                                  {2, "input2", "http://ada.example.org/"},
                                  {4, "entry.123", "Ada Lovelace"},
                                  {5, "name", "Ada Lovelace"}};
        // In f1 "off" and "Field 1" decide nothing, so the second label does. The nameless field
        // is written by its token. In f3 the token "tel" stops the search, and in f4 the comments
        // label does, although "Name" follows.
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
        // With hints switched off, f1 gets nothing in spite of its token and label, and the second
        // field is still filled by its name.
        QTest::newRow("without hints only names count")
            << QStringList{"f1", "email"}
            << QList<TFormField>{{"f1", text, "email", {"E-mail"}}, {"email", text, {}, {}}} << false
            << QList<TFieldWrite>{{1, "email", "ada@example.org"}};
        // Kind List follows the same label rules. The county has no second spelling, so the write
        // carries no alternatives.
        QTest::newRow("a list box is read like a text box")
            << QStringList{"region_id"} << QList<TFormField>{{"region_id", TFieldKind::List, {}, {"County"}}}
            << true << QList<TFieldWrite>{{0, "region_id", "Middlesex"}};
    }
    void planOneWritePerElement()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QList<TFormField>, fields);
        QFETCH(bool, byHints);
        // Only the writes are compared; no form groups are passed, so every field counts as part
        // of one form.
        QTEST(PlanFormFill(candidates, fields, TFillValues::FromProject(SampleProject()), byHints).Writes,
              "writes");
    }

    void planWritesOnlyWhereAPersonWould_data()
    {
        QTest::addColumn<QList<TFormField>>("fields");
        QTest::addColumn<QList<TFormGroup>>("groups");
        QTest::addColumn<QList<TFieldWrite>>("writes");
        QTest::addColumn<int>("hiddenLeft");
        QTest::addColumn<QStringList>("formsLeft");

        const TFieldKind text = TFieldKind::Text;
        // Fields without label or token, so that name, type, visibility and form are the only
        // things that vary.
        const auto field = [](const char* name, const char* type, bool visible = true, int group = 0) {
            return TFormField{name, TFieldKind::Text, {}, {}, type, visible, group};
        };
        // Two are counted: email and password would have been written had they been visible. The
        // hidden category is not, since it has no value to write.
        QTest::newRow("hidden fields are counted, not written")
            << QList<TFormField>{field("title", "text"), field("email", "text", false),
                                 field("password", "password", false), field("category", "text", false)}
            << QList<TFormGroup>{} << QList<TFieldWrite>{{0, "title", "Engines"}} << 2 << QStringList{};
        // Neither a name nor a token puts the password into a plain text box, as fields 0 and 2
        // show. Field 4 is the other way round: an e-mail name on a password box gets neither
        // value.
        QTest::newRow("the password goes into password boxes only")
            << QList<TFormField>{field("password", "text"),
                                 field("user_password", "password"),
                                 {"f3", text, "new-password", {}, "text", true, 0},
                                 {"f4", text, "new-password", {}, "password", true, 0},
                                 field("email", "password")}
            << QList<TFormGroup>{}
            << QList<TFieldWrite>{{1, "user_password", "p4ss", true}, {3, "f4", "p4ss", true}} << 0
            << QStringList{};
        // Title and address mark the third form as the one to fill, so its e-mail is written and
        // the newsletter's is not. The search form is not reported, because its field had no value
        // to leave out.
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
        // Nothing here tells a submission form from the rest, so no form is preferred and none is
        // reported as left.
        QTest::newRow("forms without site fields are all filled")
            << QList<TFormField>{field("email", "email", true, 0), field("name", "text", true, 1)}
            << QList<TFormGroup>{{"a"}, {"b"}}
            << QList<TFieldWrite>{{0, "email", "ada@example.org"}, {1, "name", "Ada Lovelace"}} << 0
            << QStringList{};
        // Two such fields in each form, so neither outweighs the other. Writes stay in page order
        // even though the second form's fields lie between those of the first.
        QTest::newRow("forms with as many site fields are all filled")
            << QList<TFormField>{field("title", "text", true, 0), field("login_name", "text", true, 1),
                                 field("username", "text", true, 1), field("description", "text", true, 0)}
            << QList<TFormGroup>{{"step 1"}, {"Sign in"}}
            << QList<TFieldWrite>{{0, "title", "Engines"},
                                  {1, "login_name", "ada_l"},
                                  {2, "username", "ada_l"},
                                  {3, "description", "Notes on engines"}}
            << 0 << QStringList{};
        // If hidden fields counted, the first form would win with title and address, and the
        // visible contact form would stay empty.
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
        // Built from the fields themselves, so the two lists cannot fall out of step.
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
        QTest::addColumn<QString>("hints");
        QTest::addColumn<QString>("name");
        // One hint text strings together a form's own name, its target address and its button
        // text; a telling word in any of these can name the form.
        QTest::newRow("newsletter") << "nl-form /lists/join Subscribe"
                                    << "the newsletter form";
        QTest::newRow("search") << "header-search /search Go"
                                << "the search form";
        // Both "loginform" and the two words "Log In" point the same way.
        QTest::newRow("log-in") << "loginform /account Log In"
                                << "the log-in form";
        // No known word, so the name stays general; it must still read well in the report's "left
        // alone".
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
        // Parts come in a fixed order, joined by a middle dot: filled, hidden, forms, password.
        // U+00B7 is not ASCII, so the literal goes through fromUtf8.
        QTest::newRow("all of it")
            << 7 << 3 << QStringList{"the newsletter form"} << true
            << QString::fromUtf8(
                   "Filled 7 fields \u00b7 3 hidden fields left alone \u00b7 the newsletter form "
                   "left alone \u00b7 the password left out: the page is not encrypted");
        // A count of one takes the singular, in both "field" and "hidden field".
        QTest::newRow("one hidden") << 1 << 1 << QStringList{} << false
                                    << QString::fromUtf8("Filled 1 field \u00b7 1 hidden field left alone");
        // Parts with nothing to say are dropped together with their dot.
        QTest::newRow("nothing left") << 2 << 0 << QStringList{} << false << "Filled 2 fields";
    }
    void fillReportEndsWithWhatIsLeftForThePerson()
    {
        TFillOutcome outcome;
        // Hidden fields, forms and password keep their defaults and add nothing to the text, so
        // the order of the remaining parts can be seen.
        outcome.Filled = 4;
        outcome.TooLong = {"E-mail"};
        outcome.ForeignFrames = {"forms.example"};
        outcome.LeftForYou = {"Category", "Security code"};
        QCOMPARE(FillReport(outcome),
                 QString::fromUtf8(
                     "Filled 4 fields \u00b7 too long for its box, so left: E-mail \u00b7 A form from "
                     "forms.example inside this page was not filled: open it on its own \u00b7 Left "
                     "for you: Category, Security code"));
        // Of eight names the first six are listed and the rest counted, which keeps the line
        // short; endsWith also shows that this part comes last.
        outcome.LeftForYou = {"a", "b", "c", "d", "e", "f", "g", "h"};
        QVERIFY2(FillReport(outcome).endsWith(QStringLiteral("Left for you: a, b, c, d, e, f and 2 more")),
                 qPrintable(FillReport(outcome)));
    }
    void fillReportSaysWhatWasLeft()
    {
        QFETCH(int, filled);
        QFETCH(int, hidden);
        QFETCH(QStringList, forms);
        QFETCH(bool, password);
        // The braces set the first four members in this order; what follows them keeps its
        // default.
        QTEST(FillReport(TFillOutcome{filled, hidden, forms, password}), "report");
    }

    void fillReport()
    {
        // Zero gets a sentence of its own instead of "Filled 0 fields".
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

        // "$$" separates the lines within one project field, so the first title is what stands
        // before the first "$$".
        QTest::newRow("both names") << "Ada"
                                    << "Lovelace"
                                    << "Alpha$$Beta"
                                    << "Ada Lovelace"
                                    << "Alpha";
        // The full name is first name, one blank, last name, without trimming, so two empty names
        // leave a single blank. The titles begin with a separator, so the first title is the empty
        // line and not "Beta".
        QTest::newRow("no names") << ""
                                  << ""
                                  << "$$Beta"
                                  << " "
                                  << "";
        // The blank stays at the end when the last name is missing, and in the next row at the
        // start when the first name is.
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
        // A single dollar sign is ordinary text; the split comes at the double one, after "Cost
        // $5".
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
        // Descriptions and keywords get the same text as the titles, so one expected column can
        // check all three.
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

        // An element without a name still gives an entry. Dropping it would shift the later names
        // against the page's elements.
        QTest::newRow("names in order, empty kept")
            << QStringList{Line("title"), Line(""), Line("email")} << QStringList{"title", "", "email"};
        // The listing ends a name at the first semicolon, so the rest of such a name is lost.
        QTest::newRow("cut at a semicolon")
            << QStringList{Line("title;main"), Line("url")} << QStringList{"title", "url"};
        // Control characters are trimmed like blanks. The hex escape ends before "z", which is no
        // hex digit, so the second name starts with the character U+0001.
        QTest::newRow("spaces and controls trimmed")
            << QStringList{Line(" email\t"), Line("\x01zip")} << QStringList{"email", "zip"};
        // The line also holds "TagName :INPUT"; that must not be read as a second name.
        QTest::newRow("TagName is not a name label") << QStringList{Line("a")} << QStringList{"a"};
        // A label inside the page's own text adds an entry between the real ones, so the
        // candidates can outnumber the elements.
        QTest::newRow("page text with the label, any case")
            << QStringList{Line("notes", "Your NAME :email; thanks"), Line("url")}
            << QStringList{"notes", "email", "url"};
        // The loop runs while the exact label is left, so text in the last line alone adds nothing.
        QTest::newRow("page text in the last line")
            << QStringList{Line("notes", "your name :email; thanks")} << QStringList{"notes"};
        // Here the text holds the label in its exact spelling, so it is read even in the last
        // line. With no semicolon after it the name has no end and comes out empty.
        QTest::newRow("label without a semicolon after it")
            << QStringList{Line("notes", "Name :rest")} << QStringList{"notes", ""};
        QTest::newRow("no forms") << QStringList{} << QStringList{};
    }
    void candidates()
    {
        QFETCH(QStringList, lines);
        QTEST(ExtractFieldCandidates(lines), "candidates");
    }

    void elementLineFormat()
    {
        // The separators and the order of the parts matter, because ExtractFieldCandidates finds
        // names by the label and the semicolon. HTML is put in as it is, without escaping.
        QCOMPARE(ElementLine("n", "i", "INPUT", "[object HTMLInputElement]", "t", "<b>h</b>"),
                 QStringLiteral("Name :n ; ID :i ; TagName :INPUT ; toString :[object HTMLInputElement] ; "
                                "innerText :t ; innerHTML :<b>h</b>"));
    }

    // The n-th submission takes line n of titles, descriptions and keywords, going round and past empty
    // lines; the lines after it come next for a box too short for it; a project may keep the first.
    void linesInTurn_data()
    {
        QTest::addColumn<int>("turn");
        QTest::addColumn<bool>("alwaysFirst");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("keywords");
        // Turn 0 takes the lines as they stand, the empty one included.
        QTest::newRow("first") << 0 << false << "A" << QStringList{"A", "", "B", "C"} << "k1";
        // From turn 1 on the empty line is skipped: of A, B and C the second is B, and the list
        // goes round from there to C and A. Keywords count separately, giving k2.
        QTest::newRow("second") << 1 << false << "B" << QStringList{"B", "C", "A"} << "k2";
        // Four turns over three titles leave 1, which is B again; over two keywords they leave 0,
        // which is k1. The lists go round independently of each other.
        QTest::newRow("round again") << 4 << false << "B" << QStringList{"B", "C", "A"} << "k1";
        // The same result as turn 0 although four submissions have passed.
        QTest::newRow("always the first") << 4 << true << "A" << QStringList{"A", "", "B", "C"} << "k1";
    }
    void linesInTurn()
    {
        QFETCH(int, turn);
        QFETCH(bool, alwaysFirst);
        QFETCH(QString, title);
        QFETCH(QStringList, titles);
        QFETCH(QString, keywords);
        TDProject project;
        // Four separators' worth of dollars in pairs: the double pair after A makes an empty
        // second line.
        project.Titles = QStringLiteral("A$$$$B$$C");
        project.Keywords = QStringLiteral("k1$$k2");
        project.SetAlwaysFirstLines(alwaysFirst);
        // Reads the setting back from the project, so a setter that did nothing would be caught
        // here and not be mistaken for a fault in the turns.
        QCOMPARE(project.AlwaysFirstLines(), alwaysFirst);
        const TFillValues values = TFillValues::FromProject(project, turn);
        QCOMPARE(values.FirstTitle, title);
        QCOMPARE(values.Titles, titles);
        QCOMPARE(values.FirstKeywords, keywords);
    }
};

QTEST_GUILESS_MAIN(TestFillRules)
#include "tst_fillrules.moc"
