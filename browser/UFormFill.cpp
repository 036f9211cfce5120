#include "browser/UFormFill.h"

#include "base/UText.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <array>

namespace {

// Names and labels that say what a field asks for, in the languages of the forms Quillon fills. A row holds
// when the text, folded (see TFoldedText), contains one of its phrases (Contains), is one of them (Is), or
// holds one of them as whole words (Word: "nom" in "Votre nom", never in "nombre" or "prenom"). A row of
// a language holds for fields of that language, and for fields of a page that names no language; English
// rows hold everywhere. The first row that holds decides, and the field name table below is then not asked.
// Each row carries a name or label from a real form of its language that it decides.
enum class TPhraseTest
{
    Contains,
    Is,
    Word,
};

enum class TRowAction
{
    Leave,
    Write,
    Repeat,
};

struct TPhraseRule
{
    const char* Language;
    TPhraseTest Test;
    const char* Phrases; // UTF-8, separated by "|"; folded before use, so the blanks are only for reading
    TRowAction Action;
    QString TFillValues::*Value;
    const char* Example;
};

constexpr TPhraseTest Contains = TPhraseTest::Contains;
constexpr TPhraseTest Is = TPhraseTest::Is;
constexpr TPhraseTest Word = TPhraseTest::Word;

#define LEAVE TRowAction::Leave, nullptr
#define REPEAT TRowAction::Repeat, nullptr
#define WRITE(member) TRowAction::Write, &TFillValues::member

// clang-format off
const TPhraseRule PhraseRules[] = {
    // A directory's own search box.
    {"en", Contains, "search",                                                     LEAVE, "Search keywords"},
    {"de", Word,     "suche|suchen|websuche",                                      LEAVE, "Suche"},
    {"fr", Word,     "recherche|rechercher",                                       LEAVE, "Rechercher"},
    {"es", Word,     "buscar|busqueda",                                            LEAVE, "Buscar"},
    {"it", Word,     "cerca|ricerca",                                              LEAVE, "Cerca nel sito"},
    {"pt", Word,     "pesquisar|pesquisa|buscar",                                  LEAVE, "Pesquisar"},
    {"nl", Word,     "zoeken|zoek",                                                LEAVE, "Zoeken"},
    // Anti-spam questions and codes.
    {"en", Contains, "captcha|security code|verification code|anti spam|spam check|"
                     "security question|human",                                    LEAVE, "Security code"},
    {"de", Contains, "sicherheitscode|sicherheitsabfrage|spamschutz|prufcode|pruefcode|"
                     "bestatigungscode|kontrollcode",                               LEAVE, "Sicherheitscode"},
    {"fr", Contains, "code de securite|code de verification|recopiez le code|"
                     "code anti|antispam",                                         LEAVE, "Recopiez le code"},
    {"es", Contains, "codigo de seguridad|codigo de verificacion|antispam",        LEAVE, "Código de seguridad"},
    {"it", Contains, "codice di controllo|codice di sicurezza|codice di verifica", LEAVE, "Codice di controllo"},
    {"pt", Contains, "codigo de seguranca|codigo de verificacao",                  LEAVE, "Código de verificação"},
    {"nl", Contains, "controlecode|beveiligingscode|verificatiecode",              LEAVE, "Controlecode"},
    // Telephone numbers, which a project does not hold.
    {"en", Contains, "phone|fax|mobile",                                           LEAVE, "Phone (with area or state code)"},
    {"de", Contains, "telefon|handy|mobilnummer",                                  LEAVE, "Telefon"},
    {"fr", Contains, "telephone|portable",                                         LEAVE, "Téléphone"},
    {"es", Contains, "telefono|movil|celular",                                     LEAVE, "Teléfono"},
    {"it", Contains, "telefono|cellulare",                                         LEAVE, "Telefono"},
    {"pt", Contains, "telefone|celular|telemovel",                                 LEAVE, "Celular"},
    {"nl", Contains, "telefoon|mobiel",                                            LEAVE, "Telefoonnummer"},
    // Notes to the editor.
    {"en", Contains, "comment|message|notes",                                      LEAVE, "Comments"},
    {"de", Contains, "kommentar|nachricht|bemerkung|anmerkung",                    LEAVE, "Bemerkungen"},
    {"fr", Contains, "commentaire|remarque",                                       LEAVE, "Commentaire"},
    {"es", Contains, "comentario|mensaje|observaciones",                           LEAVE, "Comentarios"},
    {"it", Contains, "commento|messaggio",                                         LEAVE, "Messaggio"},
    {"pt", Contains, "comentario|mensagem|observacoes",                            LEAVE, "Mensagem"},
    {"nl", Contains, "opmerking|bericht",                                          LEAVE, "Opmerkingen"},
    // Business listings: "Facebook page URL".
    {"en", Contains, "facebook|twitter|instagram|linkedin|youtube|pinterest|social", LEAVE, "Facebook page URL"},
    // Postal addresses: a second line.
    {"en", Contains, "address line 2|address 2|line 2",                           LEAVE, "Address line 2"},
    {"de", Contains, "adresszusatz",                                               LEAVE, "Adresszusatz"},
    {"fr", Contains, "complement d adresse",                                       LEAVE, "Complément d'adresse"},
    {"nl", Contains, "tussenvoegsel",                                              LEAVE, "Tussenvoegsel"},
    // Deep links and further addresses: other pages of the site, which a careful person picks by hand.
    {"en", Contains, "deep link|deeplink|additional url|additional link|extra url|extra link|"
                     "other url|second url|additional page|inner page",            LEAVE, "Deep link 1 URL"},
    {"de", Contains, "unterseite|weitere url|zusatzliche url",                     LEAVE, "Weitere URL"},
    {"fr", Contains, "lien profond|url supplementaire|page interne",               LEAVE, "URL supplémentaire"},
    {"es", Contains, "enlace profundo|url adicional",                              LEAVE, "URL adicional"},
    {"it", Contains, "link profondo|url aggiuntivo|url aggiuntiva",                LEAVE, "URL aggiuntivo"},
    {"pt", Contains, "link profundo|url adicional",                                LEAVE, "URL adicional"},
    {"nl", Contains, "diepe link|extra url",                                       LEAVE, "Extra URL"},
    // A box that repeats the one before it.
    {"en", Is,       "confirm|repeat|retype|re type|re enter|again|verify|confirmation", REPEAT, "Confirm"},
    {"de", Is,       "wiederholen|wiederholung|bestatigen|bestatigung",            REPEAT, "Wiederholung"},
    {"fr", Is,       "confirmer|confirmez|confirmation|retapez",                   REPEAT, "Confirmation"},
    {"es", Is,       "confirmar|confirmacion|repetir|repita",                      REPEAT, "Repetir"},
    {"it", Is,       "ripeti|conferma",                                            REPEAT, "Conferma"},
    {"pt", Is,       "confirme|confirmar|confirmacao|repita",                      REPEAT, "Confirmação"},
    {"nl", Is,       "herhaal|herhalen|bevestig|bevestiging",                      REPEAT, "Herhalen"},
    // E-mail addresses, before the postal address words they hold ("E-Mail-Adresse").
    {"en", Contains, "e mail",                                                     WRITE(Email), "E-mail address"},
    {"de", Contains, "mailadresse",                                                WRITE(Email), "Mailadresse"},
    {"fr", Contains, "courriel|adresse electronique|adresse mail",                 WRITE(Email), "Courriel"},
    {"es", Contains, "correo",                                                     WRITE(Email), "Correo electrónico"},
    {"it", Contains, "posta elettronica",                                          WRITE(Email), "Posta elettronica"},
    {"nl", Contains, "mailadres",                                                  WRITE(Email), "Mailadres"},
    // Passwords, before the user name words ("Login password", "Mot de passe").
    {"de", Contains, "passwort|kennwort",                                          WRITE(Password), "Passwort wiederholen"},
    {"fr", Contains, "mot de passe",                                               WRITE(Password), "Mot de passe"},
    {"es", Contains, "contrasena",                                                 WRITE(Password), "Contraseña"},
    {"pt", Contains, "senha",                                                      WRITE(Password), "Confirme a senha"},
    {"nl", Contains, "wachtwoord",                                                 WRITE(Password), "Wachtwoord"},
    {"en", Contains, "password|passwd",                                            WRITE(Password), "Repeat password"},
    // Link exchanges: where the person placed the directory's link.
    {"en", Contains, "link back|backlink|back link|reciprocal|recip link|our link|"
                     "links to us|linking to us",                                  WRITE(RecpURL), "Link back URL"},
    {"de", Contains, "rucklink|gegenlink|linkpartner|verlinkung",                  WRITE(RecpURL), "Gegenlink"},
    {"fr", Contains, "lien retour|lien de retour|lien reciproque|notre lien",      WRITE(RecpURL), "Page du lien retour"},
    {"es", Contains, "enlace reciproco|enlace de vuelta|enlace de retorno|nuestro enlace",
                                                                                   WRITE(RecpURL), "Enlace recíproco"},
    {"it", Contains, "link di ritorno|link reciproco|nostro link",                 WRITE(RecpURL), "Link di ritorno"},
    {"pt", Contains, "link de retorno|link reciproco|nosso link",                  WRITE(RecpURL), "Link de retorno"},
    {"nl", Contains, "wederlink|tegenlink|terugverwijzing|onze link",              WRITE(RecpURL), "Terugverwijzing"},
    // Titles in the other languages, before their address rows ("Titre du site web").
    {"de", Contains, "titel|seitenname|name der webseite|name der website|name ihrer webseite|"
                     "webseitenname|seitentitel",                                  WRITE(FirstTitle), "Titel der Webseite"},
    {"fr", Contains, "titre|nom du site|nom de votre site|nom du blog",            WRITE(FirstTitle), "Titre du site"},
    {"es", Contains, "titulo|nombre del sitio|nombre de la web|nombre de su web|nombre de tu web",
                                                                                   WRITE(FirstTitle), "Título"},
    {"it", Contains, "titolo|nome del sito",                                       WRITE(FirstTitle), "Titolo del sito"},
    {"pt", Contains, "titulo|nome do site",                                        WRITE(FirstTitle), "Título do site"},
    {"nl", Contains, "titel|naam van de website|naam van de site|naam van je website|sitenaam|"
                     "websitenaam",                                                WRITE(FirstTitle), "Naam van de website"},
    // The site's address.
    {"en", Contains, "website address|site address|web address|business website|"
                     "company website|home page|blog address",                     WRITE(MainURL), "Business Website Address"},
    {"en", Is,       "website|web site|your website|your web site",                WRITE(MainURL), "Website"},
    {"de", Contains, "webadresse|internetadresse|adresse der webseite|adresse der website|"
                     "adresse ihrer webseite|webseite",                            WRITE(MainURL), "Internetadresse"},
    {"fr", Contains, "adresse du site|url du site|adresse url|adresse web|site web|site internet",
                                                                                   WRITE(MainURL), "Adresse du site (URL)"},
    {"es", Contains, "direccion web|direccion url|direccion del sitio|sitio web|pagina web|url del sitio",
                                                                                   WRITE(MainURL), "Dirección web"},
    {"it", Contains, "indirizzo del sito|indirizzo web|indirizzo url|sito web|url del sito",    WRITE(MainURL), "Indirizzo del sito"},
    {"pt", Contains, "endereco do site|endereco web|endereco url|url do site",                  WRITE(MainURL), "Endereço do site"},
    {"nl", Contains, "adres van de website|adres van de site|websiteadres|webadres",
                                                                                   WRITE(MainURL), "Adres van de website"},
    // Business listings: a project has no company.
    {"en", Contains, "company|organisation|organization",                          LEAVE, "Company name"},
    {"de", Contains, "firma|unternehmen",                                          LEAVE, "Firma"},
    {"fr", Contains, "societe|entreprise",                                         LEAVE, "Société"},
    {"es", Contains, "empresa",                                                    LEAVE, "Empresa"},
    {"it", Contains, "azienda|societa",                                            LEAVE, "Azienda"},
    {"pt", Contains, "empresa",                                                    LEAVE, "Empresa"},
    {"nl", Contains, "bedrijf",                                                    LEAVE, "Bedrijfsnaam"},
    // Link directories and listings: the name of the site is its title.
    {"en", Contains, "site name|business name|listing name|link name|name of your site|"
                     "name of your business|product name|project name|blog name|blog title",
                                                                                   WRITE(FirstTitle), "Site Name"},
    {"en", Contains, "anchor|link text",                                           WRITE(FirstTitle), "Anchor text"},
    // Keywords.
    {"en", Contains, "tags",                                                       WRITE(FirstKeywords), "Tags"},
    {"de", Contains, "suchbegriffe|stichworte|stichworter|schlagworte|schlagworter|schlusselworter",
                                                                                   WRITE(FirstKeywords), "Suchbegriffe"},
    {"fr", Contains, "mots cles|mot cle|mots clefs",                               WRITE(FirstKeywords), "Mots-clés"},
    {"es", Contains, "palabras clave|etiquetas",                                   WRITE(FirstKeywords), "Palabras clave"},
    {"it", Contains, "parole chiave",                                              WRITE(FirstKeywords), "Parole chiave"},
    {"pt", Contains, "palavras chave",                                             WRITE(FirstKeywords), "Palavras-chave"},
    {"nl", Contains, "trefwoorden|zoekwoorden|sleutelwoorden",                     WRITE(FirstKeywords), "Trefwoorden"},
    // Descriptions the name table's "desc" does not reach.
    {"en", Contains, "site about|about your site|about the site|about your business|about your blog|describe",
                                                                                   WRITE(FirstDescription), "What is your site about?"},
    {"de", Contains, "beschreibung",                                               WRITE(FirstDescription), "Kurzbeschreibung"},
    {"nl", Contains, "omschrijving|beschrijving",                                  WRITE(FirstDescription), "Omschrijving"},
    // Account names.
    {"en", Contains, "user name|login name|login|account name",                    WRITE(Username), "User name"},
    {"de", Contains, "benutzername|benutzer|anmeldename",                          WRITE(Username), "Benutzername"},
    {"fr", Contains, "nom d utilisateur|identifiant|pseudo",                       WRITE(Username), "Nom d'utilisateur"},
    {"es", Contains, "nombre de usuario|usuario",                                  WRITE(Username), "Nombre de usuario"},
    {"it", Contains, "nome utente",                                                WRITE(Username), "Nome utente"},
    {"pt", Contains, "nome de usuario|usuario",                                    WRITE(Username), "Nome de usuário"},
    {"nl", Contains, "gebruikersnaam",                                             WRITE(Username), "Gebruikersnaam"},
    // People: the one who sends the form.
    {"en", Is,       "contact person|contact name|your name|your full name|full name|owner|"
                     "site owner|website owner|submitted by|submitter|author",     WRITE(FullName), "Contact person"},
    {"en", Contains, "surname|family name",                                        WRITE(LastName), "Surname"},
    {"en", Contains, "given name|forename",                                        WRITE(FirstName), "Forename"},
    {"de", Contains, "vorname",                                                    WRITE(FirstName), "Vorname"},
    {"de", Contains, "nachname|familienname|zuname",                               WRITE(LastName), "Nachname"},
    {"de", Contains, "ansprechpartner|kontaktperson|ihr name|vollstandiger name",  WRITE(FullName), "Ansprechpartner"},
    {"fr", Contains, "nom complet|nom et prenom|prenom et nom",                    WRITE(FullName), "Nom et prénom"},
    {"fr", Contains, "prenom",                                                     WRITE(FirstName), "Prénom"},
    {"fr", Word,     "nom|nom de famille",                                         WRITE(LastName), "Nom"},
    {"es", Contains, "nombre completo|nombre y apellidos|persona de contacto",     WRITE(FullName), "Nombre y apellidos"},
    {"es", Contains, "apellido",                                                   WRITE(LastName), "Apellidos"},
    {"es", Word,     "nombre",                                                     WRITE(FirstName), "Nombre"},
    {"it", Contains, "nome e cognome|nome completo|referente",                     WRITE(FullName), "Nome e cognome"},
    {"it", Contains, "cognome",                                                    WRITE(LastName), "Cognome"},
    {"it", Word,     "nome",                                                       WRITE(FirstName), "Nome"},
    {"pt", Contains, "nome completo",                                              WRITE(FullName), "Nome completo"},
    {"pt", Contains, "sobrenome|ultimo nome",                                      WRITE(LastName), "Sobrenome"},
    {"pt", Word,     "nome|primeiro nome",                                         WRITE(FirstName), "Nome"},
    {"nl", Contains, "voornaam",                                                   WRITE(FirstName), "Voornaam"},
    {"nl", Contains, "achternaam",                                                 WRITE(LastName), "Achternaam"},
    {"nl", Contains, "naam",                                                       WRITE(FullName), "Naam"},
    // Postal codes.
    {"en", Contains, "post code|postcode",                                         WRITE(Zip), "Postcode"},
    {"de", Word,     "plz|postleitzahl",                                           WRITE(Zip), "PLZ"},
    {"fr", Contains, "code postal",                                                WRITE(Zip), "Code postal"},
    {"es", Contains, "codigo postal",                                              WRITE(Zip), "Código postal"},
    {"it", Word,     "cap",                                                        WRITE(Zip), "CAP"},
    {"pt", Word,     "cep|codigo postal",                                          WRITE(Zip), "CEP"},
    // Towns.
    {"en", Contains, "town",                                                       WRITE(City), "Town"},
    {"de", Contains, "wohnort|stadt",                                              WRITE(City), "Wohnort"},
    {"de", Word,     "ort",                                                        WRITE(City), "Ort"},
    {"fr", Contains, "ville|localite|commune",                                     WRITE(City), "Ville"},
    {"es", Contains, "ciudad|localidad|poblacion|municipio",                       WRITE(City), "Ciudad"},
    {"it", Contains, "citta|comune|localita",                                      WRITE(City), "Città"},
    {"pt", Contains, "cidade|localidade|municipio",                                WRITE(City), "Cidade"},
    {"nl", Contains, "woonplaats|plaats",                                          WRITE(City), "Woonplaats"},
    // Regions.
    {"en", Contains, "county|region",                                              WRITE(State), "County"},
    {"de", Contains, "bundesland",                                                 WRITE(State), "Bundesland"},
    {"fr", Contains, "departement",                                                WRITE(State), "Département"},
    {"es", Contains, "provincia|comunidad autonoma",                               WRITE(State), "Provincia"},
    {"it", Contains, "provincia|regione",                                          WRITE(State), "Provincia"},
    {"pt", Word,     "estado|distrito",                                            WRITE(State), "Estado"},
    {"nl", Contains, "provincie",                                                  WRITE(State), "Provincie"},
    // Street addresses, last: the word is part of many other labels.
    {"de", Contains, "strasse|anschrift|adresse",                                  WRITE(Address), "Straße und Hausnummer"},
    {"fr", Contains, "adresse",                                                    WRITE(Address), "Adresse"},
    {"es", Contains, "direccion|domicilio",                                        WRITE(Address), "Dirección"},
    {"it", Contains, "indirizzo",                                                  WRITE(Address), "Indirizzo"},
    {"pt", Contains, "endereco|morada",                                            WRITE(Address), "Endereço"},
    {"nl", Contains, "adres|straat",                                               WRITE(Address), "Adres"},
};
// clang-format on

#undef LEAVE
#undef REPEAT
#undef WRITE

using TFragments = std::array<const char*, 2>;

// A row holds for a lowered name that contains every fragment of AllOf, at least one of AnyOf (when it
// lists any) and none of NoneOf; as in every table of the fill, the first row that holds decides, so a
// narrower row ("first" and "name") stands before the wider one it would otherwise lose to ("name").
struct TFieldNameRule
{
    TFragments AllOf;
    TFragments AnyOf;
    TFragments NoneOf;
    QString TFillValues::*Value;
    const char* Example;
};

// clang-format off
const TFieldNameRule FieldNameRules[] = {
    //  all of               any of          none of         value written                      example
    {{"mail"},             {},             {},             &TFillValues::Email,             "aemail"},
    {{"keyw"},             {},             {},             &TFillValues::FirstKeywords,     "keywords"},
    {{"desc"},             {},             {},             &TFillValues::FirstDescription,  "sdesc"},
    {{"url"},              {"rec", "rc"},  {},             &TFillValues::RecpURL,           "source_url"},
    {{"url"},              {},             {"rec", "rc"},  &TFillValues::MainURL,           "website_url"},
    {{"title"},            {},             {},             &TFillValues::FirstTitle,        "site_title"},
    {{"website"},          {},             {},             &TFillValues::FirstTitle,        "website_name"},
    {{"postal"},           {},             {},             &TFillValues::Zip,               "postal_zip"},
    {{"zip"},              {},             {},             &TFillValues::Zip,               "zip"},
    {{"prov"},             {},             {},             &TFillValues::State,             "state_province"},
    {{"state"},            {},             {},             &TFillValues::State,             "state"},
    {{"city"},             {},             {},             &TFillValues::City,              "CITY"},
    {{"addr"},             {},             {},             &TFillValues::Address,           "address_1"},
    {{"password"},         {},             {},             &TFillValues::Password,          "confirm_password"},
    {{"username"},         {},             {},             &TFillValues::Username,          "username"},
    {{"last", "name"},     {},             {},             &TFillValues::LastName,          "lastname"},
    {{"first", "name"},    {},             {},             &TFillValues::FirstName,         "first_name"},
    {{"name"},             {},             {},             &TFillValues::FullName,          "fullname"},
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

// A name or label as the phrase rules read it: lowered with accents dropped ("Mots-clés" reads "motscles",
// "Straße" "strasse"), once with only letters and digits left (Squeezed: "Site Name:" and site_name both read
// "sitename") and once as its words between blanks (Spaced: " mots cles ").
struct TFoldedText
{
    QString Squeezed;
    QString Spaced;
};

TFoldedText Fold(const QString& text)
{
    QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_KD);
    decomposed.replace(QChar(0x00DF), QLatin1String("ss"));
    TFoldedText folded;
    folded.Spaced = QStringLiteral(" ");
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber()) {
            folded.Squeezed += c;
            folded.Spaced += c;
        } else if (!folded.Spaced.endsWith(QLatin1Char(' '))) {
            folded.Spaced += QLatin1Char(' ');
        }
    }
    if (!folded.Spaced.endsWith(QLatin1Char(' ')))
        folded.Spaced += QLatin1Char(' ');
    return folded;
}

QString PhraseForm(const QString& text)
{
    return Fold(text).Squeezed;
}

// The phrases of each row in the form they are compared in, made once.
const QList<QStringList>& PhraseTable()
{
    static const QList<QStringList> table = [] {
        QList<QStringList> rows;
        for (const TPhraseRule& rule : PhraseRules) {
            QStringList phrases;
            for (const QString& phrase : QString::fromUtf8(rule.Phrases).split(QLatin1Char('|'))) {
                const TFoldedText folded = Fold(phrase);
                phrases.append(rule.Test == TPhraseTest::Word ? folded.Spaced : folded.Squeezed);
            }
            rows.append(phrases);
        }
        return rows;
    }();
    return table;
}

bool PhraseRuleHolds(TPhraseTest test, const QStringList& phrases, const TFoldedText& folded)
{
    for (const QString& phrase : phrases) {
        const bool holds = test == TPhraseTest::Is     ? folded.Squeezed == phrase
                           : test == TPhraseTest::Word ? folded.Spaced.contains(phrase)
                                                       : folded.Squeezed.contains(phrase);
        if (holds)
            return true;
    }
    return false;
}

// English rows speak for every page; another language's rows for its own fields and for pages that do not
// say which language they are in.
bool RowSpeaksFor(const TPhraseRule& rule, const QString& language)
{
    return language.isEmpty() || qstrcmp(rule.Language, "en") == 0 ||
           language == QLatin1String(rule.Language);
}

// The row of the phrase rules that decides, or -1.
int DecidingPhraseRow(const QString& text, const QString& language)
{
    const TFoldedText folded = Fold(text);
    if (folded.Squeezed.isEmpty())
        return -1;
    const QList<QStringList>& phrases = PhraseTable();
    for (int row = 0; row < int(std::size(PhraseRules)); ++row)
        if (RowSpeaksFor(PhraseRules[row], language) &&
            PhraseRuleHolds(PhraseRules[row].Test, phrases[row], folded))
            return row;
    return -1;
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
        const TFieldChoice byLabel = ChooseByName(text, values, field.Language);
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
    // The turn's line first, then the ones after it, going round.
    const auto lines = [turn](const QString& multiline) {
        QStringList all = DecodeMultiline(multiline).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (turn <= 0)
            return all;
        all.removeAll(QString());
        if (all.isEmpty())
            return all;
        const qsizetype first = turn % all.size();
        return all.mid(first) + all.first(first);
    };
    v.Titles = lines(project.Titles);
    v.Descriptions = lines(project.Descriptions);
    v.KeywordLines = lines(project.Keywords);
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
    return ElementNameLabel + name + QLatin1String(" ; ID :") + id + QLatin1String(" ; TagName :") + tagName +
           QLatin1String(" ; toString :") + toString + QLatin1String(" ; innerText :") + innerText +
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
    const QString label = ElementNameLabel;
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

TFieldChoice ChooseByName(const QString& nameOrLabel, const TFillValues& values, const QString& language)
{
    if (const int phraseRow = DecidingPhraseRow(nameOrLabel, language); phraseRow >= 0) {
        const TPhraseRule& rule = PhraseRules[phraseRow];
        switch (rule.Action) {
        case TRowAction::Write:
            return Write(values, rule.Value);
        case TRowAction::Repeat:
            return {TFieldChoice::TAction::Repeat, {}};
        case TRowAction::Leave:
            break;
        }
        return Leave();
    }
    const QString lowered = LowerAscii(nameOrLabel);
    for (const TFieldNameRule& rule : FieldNameRules)
        if (RuleHolds(rule, lowered))
            return Write(values, rule.Value);
    return {};
}

QList<TRuleExample> RuleExamples()
{
    QList<TRuleExample> examples;
    for (const TPhraseRule& rule : PhraseRules) {
        const TFieldChoice::TAction action = rule.Action == TRowAction::Write ? TFieldChoice::TAction::Write
                                             : rule.Action == TRowAction::Repeat
                                                 ? TFieldChoice::TAction::Repeat
                                                 : TFieldChoice::TAction::Leave;
        examples.append({QLatin1String(rule.Language), QString::fromUtf8(rule.Example), action, rule.Value});
    }
    for (const TFieldNameRule& rule : FieldNameRules)
        examples.append(
            {QStringLiteral("en"), QLatin1String(rule.Example), TFieldChoice::TAction::Write, rule.Value});
    return examples;
}

bool IsGenericFieldName(const QString& name)
{
    // A word that names no field, alone or numbered, as form builders make them: "name", "text", "input2",
    // "field_3", "entry.123", "fld[4]", "q1", "campo1".
    static const QRegularExpression generic(QStringLiteral(
        "^(name|text|txt|value|val|input|field|fld|entry|item|element|el|data|answer|question|"
        "box|textbox|textfield|string|campo|champ|feld|veld|q|f|c|t|i)?[\\[\\]_.\\-]*\\d*\\]*$"));
    const QString lowered = LowerAscii(name.trimmed());
    if (lowered.isEmpty())
        return false;
    // A bare letter ("f", "q") says nothing only with a number after it.
    if (lowered.size() == 1 && !lowered.at(0).isDigit())
        return false;
    return generic.match(lowered).hasMatch();
}

namespace {

struct TRegion
{
    const char* Code;
    const char* Name;
};

// clang-format off
const TRegion Regions[] = {
    // United States, with the District of Columbia
    {"AL", "Alabama"}, {"AK", "Alaska"}, {"AZ", "Arizona"}, {"AR", "Arkansas"}, {"CA", "California"},
    {"CO", "Colorado"}, {"CT", "Connecticut"}, {"DE", "Delaware"}, {"DC", "District of Columbia"},
    {"FL", "Florida"}, {"GA", "Georgia"}, {"HI", "Hawaii"}, {"ID", "Idaho"}, {"IL", "Illinois"},
    {"IN", "Indiana"}, {"IA", "Iowa"}, {"KS", "Kansas"}, {"KY", "Kentucky"}, {"LA", "Louisiana"},
    {"ME", "Maine"}, {"MD", "Maryland"}, {"MA", "Massachusetts"}, {"MI", "Michigan"}, {"MN", "Minnesota"},
    {"MS", "Mississippi"}, {"MO", "Missouri"}, {"MT", "Montana"}, {"NE", "Nebraska"}, {"NV", "Nevada"},
    {"NH", "New Hampshire"}, {"NJ", "New Jersey"}, {"NM", "New Mexico"}, {"NY", "New York"},
    {"NC", "North Carolina"}, {"ND", "North Dakota"}, {"OH", "Ohio"}, {"OK", "Oklahoma"}, {"OR", "Oregon"},
    {"PA", "Pennsylvania"}, {"RI", "Rhode Island"}, {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"}, {"TX", "Texas"}, {"UT", "Utah"}, {"VT", "Vermont"}, {"VA", "Virginia"},
    {"WA", "Washington"}, {"WV", "West Virginia"}, {"WI", "Wisconsin"}, {"WY", "Wyoming"},
    // Canada
    {"AB", "Alberta"}, {"BC", "British Columbia"}, {"MB", "Manitoba"}, {"NB", "New Brunswick"},
    {"NL", "Newfoundland and Labrador"}, {"NS", "Nova Scotia"}, {"NT", "Northwest Territories"},
    {"NU", "Nunavut"}, {"ON", "Ontario"}, {"PE", "Prince Edward Island"}, {"QC", "Québec"},
    {"SK", "Saskatchewan"}, {"YT", "Yukon"},
    // Australia
    {"ACT", "Australian Capital Territory"}, {"NSW", "New South Wales"}, {"NT", "Northern Territory"},
    {"QLD", "Queensland"}, {"SA", "South Australia"}, {"TAS", "Tasmania"}, {"VIC", "Victoria"},
    {"WA", "Western Australia"},
};
// clang-format on

} // namespace

QStringList RegionSpellings(const QString& region)
{
    // A full name is one region, and gives its name and code. A code may name a region in more than one
    // country ("WA", "NT"): it gives the code and each of those names, since a list offers one country's.
    const QString folded = PhraseForm(region);
    if (folded.isEmpty())
        return {};
    QStringList spellings;
    const auto add = [&spellings](const QString& spelling) {
        if (!spellings.contains(spelling))
            spellings.append(spelling);
    };
    for (const TRegion& r : Regions)
        if (PhraseForm(QString::fromUtf8(r.Name)) == folded) {
            add(QString::fromUtf8(r.Name));
            add(QLatin1String(r.Code));
        }
    if (spellings.isEmpty())
        for (const TRegion& r : Regions)
            if (PhraseForm(QLatin1String(r.Code)) == folded) {
                add(QLatin1String(r.Code));
                add(QString::fromUtf8(r.Name));
            }
    return spellings;
}

namespace {

bool IsSiteText(TFieldChoice::TSource source)
{
    return source == &TFillValues::FirstTitle || source == &TFillValues::FirstDescription ||
           source == &TFillValues::FirstKeywords;
}

// The longest start of text that ends at a whole word (keywords: a whole keyword) and fits.
QString CutAtWord(const QString& text, int maxLength, bool keywords)
{
    QString kept;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        if (keywords) {
            while (end < text.size() && text.at(end) != QLatin1Char(',') && text.at(end) != QLatin1Char(';'))
                ++end;
        } else {
            while (end < text.size() && text.at(end).isSpace())
                ++end;
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
        }
        const QString candidate = text.left(end).trimmed();
        if (candidate.size() > maxLength)
            break;
        kept = candidate;
        at = keywords ? end + 1 : end;
    }
    // A cut text does not end in the comma or dash that joined it to what was cut off.
    while (!kept.isEmpty() &&
           (kept.back() == QLatin1Char(',') || kept.back() == QLatin1Char(';') ||
            kept.back() == QLatin1Char('-') || kept.back() == QLatin1Char(':') || kept.back().isSpace()))
        kept.chop(1);
    return kept;
}

} // namespace

QString ValueWithin(const QString& value, const QStringList& lines, TFieldChoice::TSource source,
                    int maxLength)
{
    if (maxLength < 0 || value.size() <= maxLength)
        return value;
    if (!IsSiteText(source))
        return {};
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed.size() <= maxLength)
            return trimmed;
    }
    const QString cut = CutAtWord(value, maxLength, source == &TFillValues::FirstKeywords);
    return cut.isEmpty() ? QString() : cut;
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

bool HasLabel(const TFormField& field)
{
    return std::any_of(field.Labels.begin(), field.Labels.end(),
                       [](const QString& label) { return !LabelText(label).isEmpty(); });
}

// What the names, the autocomplete token and the labels say of a field, before its type is asked.
TFieldChoice ChooseBySaying(const TFormField& field, const QSet<QString>& named, const TFillValues& values,
                            bool byHints)
{
    TFieldChoice byName;
    if (!field.Name.isEmpty() && named.contains(field.Name))
        byName = ChooseByName(field.Name, values, field.Language);
    if (!byHints)
        return byName;
    // A name that marks a field to leave (a code, a telephone, a company) is kept to even against a label:
    // a page's labels are read from the text around the box, which may belong to its neighbour.
    if (byName.Action == TFieldChoice::TAction::Leave)
        return byName;
    const TFieldChoice byHint = ChooseByHints(field, values);
    if (byHint.Action != TFieldChoice::TAction::Unknown)
        return byHint;
    if (IsGenericFieldName(field.Name) && HasLabel(field))
        return {};
    return byName;
}

bool IsAddress(TFieldChoice::TSource source)
{
    return source == &TFillValues::MainURL || source == &TFillValues::RecpURL;
}

bool AllDigits(const QString& text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() &&
           std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The box's type says what it takes, whatever its name or label say: an address box an address (the name
// table's "website" reads a title, which such a box refuses, and an "Adresse" there is the site's, not the
// street's), an e-mail box the e-mail address, a telephone box nothing a project holds, a number box only
// digits.
TFieldChoice ChooseByType(const TFormField& field, TFieldChoice choice, const TFillValues& values)
{
    const QString& type = field.InputType;
    const bool writes = choice.Action == TFieldChoice::TAction::Write;
    if (type == QLatin1String("url") && writes && !IsAddress(choice.Source))
        return choice.Source == &TFillValues::FirstTitle || choice.Source == &TFillValues::Address
                   ? Write(values, &TFillValues::MainURL)
                   : Leave();
    if (type == QLatin1String("email") && choice.Action != TFieldChoice::TAction::Leave &&
        choice.Source != &TFillValues::Email)
        return Write(values, &TFillValues::Email);
    if (type == QLatin1String("tel") && writes)
        return Leave();
    if (type == QLatin1String("number") && writes && !AllDigits(choice.Value))
        return Leave();
    return choice;
}

TFieldChoice ChooseFor(const TFormField& field, const QSet<QString>& named, const TFillValues& values,
                       bool byHints, TFieldChoice::TSource repeated)
{
    TFieldChoice choice = ChooseBySaying(field, named, values, byHints);
    // "Confirm", "Retype": the e-mail address or the password of the box before it.
    if (choice.Action == TFieldChoice::TAction::Repeat)
        choice = field.IsPasswordBox() ? Write(values, &TFillValues::Password)
                 : repeated            ? Write(values, repeated)
                                       : TFieldChoice();
    choice = ChooseByType(field, choice, values);
    // A password box takes the password and nothing else; the password goes nowhere else, whatever a text
    // box's name or autocomplete token says (a spam trap asks for it in plain text).
    const bool password = choice.Source == &TFillValues::Password;
    if (choice.Action == TFieldChoice::TAction::Write && password != field.IsPasswordBox())
        return Leave();
    return choice;
}

// Keeps the writes of the groups with the most site and account fields, and names the other groups that
// would have been written. Answers the groups kept.
QSet<int> KeepTheSubmissionForm(TFillPlan& plan, const QList<TFieldChoice::TSource>& sources,
                                const QList<int>& groupOfWrite, const QList<TFormGroup>& groups)
{
    QHash<int, int> siteFields;
    for (qsizetype w = 0; w < plan.Writes.size(); ++w)
        siteFields[groupOfWrite[w]] += IsSiteOrAccountValue(sources[w]) ? 1 : 0;
    int most = 0;
    for (const int count : std::as_const(siteFields))
        most = std::max(most, count);
    QSet<int> keptGroups;
    if (siteFields.size() < 2 || most == 0) {
        for (auto it = siteFields.cbegin(); it != siteFields.cend(); ++it)
            keptGroups.insert(it.key());
        return keptGroups;
    }
    QList<TFieldWrite> kept;
    QList<int> left;
    for (qsizetype w = 0; w < plan.Writes.size(); ++w) {
        const int group = groupOfWrite[w];
        if (siteFields.value(group) == most) {
            kept.append(plan.Writes[w]);
            keptGroups.insert(group);
        } else if (!left.contains(group)) {
            left.append(group);
        }
    }
    plan.Writes = kept;
    for (const int group : std::as_const(left)) {
        const QString name = FormGroupName(groups.value(group));
        if (!plan.FormsLeft.contains(name))
            plan.FormsLeft.append(name);
    }
    return keptGroups;
}

const QStringList& LinesOf(const TFillValues& values, TFieldChoice::TSource source)
{
    static const QStringList none;
    if (source == &TFillValues::FirstTitle)
        return values.Titles;
    if (source == &TFillValues::FirstDescription)
        return values.Descriptions;
    if (source == &TFillValues::FirstKeywords)
        return values.KeywordLines;
    return none;
}

void AppendOnce(QStringList& list, const QString& text)
{
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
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

bool TFormListing::HasVisibleFields() const
{
    return std::any_of(Fields.begin(), Fields.end(),
                       [](const TFormField& f) { return f.Visible && f.Kind != TFieldKind::Other; });
}

QString FieldDisplayName(const TFormField& field)
{
    for (const QString& label : field.Labels) {
        QString text = LabelText(label);
        while (!text.isEmpty() && (text.back() == u':' || text.back() == u'*' || text.back().isSpace()))
            text.chop(1);
        if (!text.isEmpty())
            return text;
    }
    return field.Name.trimmed();
}

TFillPlan PlanFormFill(const QStringList& candidates, const QList<TFormField>& fields,
                       const TFillValues& values, bool byHints, const QList<TFormGroup>& groups)
{
    const QSet<QString> named(candidates.begin(), candidates.end());
    TFillPlan plan;
    QList<TFieldChoice::TSource> sources;
    QList<int> groupOfWrite;
    // The e-mail address or password last written in each group, for a box that repeats it.
    QHash<int, TFieldChoice::TSource> lastRepeatable;
    QList<int> tooLong;
    for (int index = 0; index < int(fields.size()); ++index) {
        const TFormField& field = fields[index];
        if (field.Kind == TFieldKind::Other)
            continue;
        const TFieldChoice choice =
            ChooseFor(field, named, values, byHints, lastRepeatable.value(field.Group));
        if (choice.Action != TFieldChoice::TAction::Write)
            continue;
        if (!field.Visible) {
            ++plan.HiddenLeft;
            continue;
        }
        const QString value = ValueWithin(choice.Value, LinesOf(values, choice.Source), choice.Source,
                                          field.Kind == TFieldKind::Text ? field.MaxLength : -1);
        if (value.isNull() && !choice.Value.isNull()) {
            tooLong.append(index);
            continue;
        }
        TFieldWrite write{index, field.Name, value, choice.Source == &TFillValues::Password};
        if (field.Kind == TFieldKind::List && choice.Source == &TFillValues::State) {
            write.Alternatives = RegionSpellings(value);
            write.Alternatives.removeAll(value);
        }
        plan.Writes.append(write);
        sources.append(choice.Source);
        groupOfWrite.append(field.Group);
        if (choice.Source == &TFillValues::Email || choice.Source == &TFillValues::Password)
            lastRepeatable.insert(field.Group, choice.Source);
    }
    const QSet<int> keptGroups = KeepTheSubmissionForm(plan, sources, groupOfWrite, groups);
    QSet<int> written;
    for (const TFieldWrite& write : std::as_const(plan.Writes))
        written.insert(write.Element);
    for (int index = 0; index < int(fields.size()); ++index) {
        const TFormField& field = fields[index];
        if (!keptGroups.contains(field.Group) || written.contains(index))
            continue;
        if (tooLong.contains(index))
            AppendOnce(plan.TooLong, FieldDisplayName(field));
        else if (field.Visible && field.Kind != TFieldKind::Other && field.Empty)
            AppendOnce(plan.LeftForYou, FieldDisplayName(field));
    }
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
    // A name list of a long form stops after a few names.
    const auto names = [](const QStringList& list) {
        constexpr qsizetype MostNames = 6;
        QString text = list.mid(0, MostNames).join(QStringLiteral(", "));
        if (list.size() > MostNames)
            text += QCoreApplication::translate("UFormFill", " and %n more", nullptr,
                                                int(list.size() - MostNames));
        return text;
    };
    if (!outcome.TooLong.isEmpty())
        parts.append(QCoreApplication::translate("UFormFill", "too long for its box, so left: %1")
                         .arg(names(outcome.TooLong)));
    for (const QString& host : outcome.ForeignFrames)
        parts.append(QCoreApplication::translate(
                         "UFormFill", "A form from %1 inside this page was not filled: open it on its own")
                         .arg(host));
    if (!outcome.LeftForYou.isEmpty())
        parts.append(
            QCoreApplication::translate("UFormFill", "Left for you: %1").arg(names(outcome.LeftForYou)));
    return parts.join(QStringLiteral(" \u00b7 "));
}
