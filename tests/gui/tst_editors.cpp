#include "support/ScriptedMessageDialog.h"

#include "base/UText.h"
#include "store/UPasswords.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FProject.h"
#include "store/ui/UFieldInput.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts a record straight into the store, past the checks the dialog makes on Ok. The store takes
// over the record through the moved pointer, so tests reach it afterwards through Record(). Its
// key is the name in capitals: "Alpha" is found under "ALPHA".
void AddProject(TDProjects& store, const QString& name, const QString& reserved = {})
{
    auto project = std::make_unique<TDProject>();
    project->ProjName = name;
    project->Reserved = reserved;
    store.Add(std::move(project));
}

void AddDirectory(TDDirectories& store, const QString& title, const QString& reserved = {})
{
    auto directory = std::make_unique<TDDirectory>();
    directory->Title = title;
    directory->URL = QStringLiteral("http://") + title.toLower().remove(QLatin1Char(' ')) + ".example/";
    directory->SetReserved(reserved);
    store.Add(std::move(directory));
}

// The named controls in the order Tab visits them, starting at the first one.
QList<QWidget*> FocusOrder(const QList<QWidget*>& controls)
{
    // The list must not be empty, and its first entry must be in the focus chain, because that is
    // where the walk starts.
    QList<QWidget*> order;
    QWidget* w = controls.first();
    // Qt's focus chain is a ring, so the walk ends when it comes back to the first control.
    // Widgets that are not in the list, such as labels, are passed over. A listed control that the
    // chain never reaches is missing from the result, and the caller's comparison then fails.
    do {
        if (controls.contains(w) && !order.contains(w))
            order.append(w);
        w = w->nextInFocusChain();
    } while (w != controls.first());
    return order;
}

// Collects labels at any depth, including those inside tab pages. The order is that of the child
// tree, which the directory layout test relies on; the project test only asks whether a caption is
// present.
QStringList LabelTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// Stands in the data rows for a click on Ok that must succeed. The checking tests derive the
// expected result from it: an empty list means mrOk, anything else mrNone.
const QStringList NoMessages;

} // namespace

class TestEditors : public QObject
{
    Q_OBJECT

private slots:
    // ---- Project editor -------------------------------------------------------------------------

    void projectEditorLayout()
    {
        TDProjects projects;
        TScriptedMessageDialog messages;
        TfrmProject dialog(projects, messages);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Project"));
        QCOMPARE(dialog.EditIndex, -1);
        QCOMPARE(dialog.bsSkinPageControl1->currentIndex(), 0);
        QCOMPARE(dialog.bsSkinPageControl1->tabText(0), QStringLiteral("Personal Information"));
        QCOMPARE(dialog.bsSkinPageControl1->tabText(1), QStringLiteral("Website Information"));
        QCOMPARE(dialog.bsSkinPageControl1->widget(0), dialog.bsSkinTabSheet1);
        QCOMPARE(dialog.bsSkinButton1->text(), QStringLiteral("Ok"));
        QCOMPARE(dialog.bsSkinButton2->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.edtPassword->echoMode(), QLineEdit::Password);
        for (const char* name : {"edtFirstName", "edtLastName", "edtEmail", "edtUsername", "edtAddress",
                                 "edtCity", "edtState", "edtZip", "edtMainURL", "edtRecpURL"})
            QCOMPARE(dialog.bsSkinPageControl1->findChild<QLineEdit*>(QLatin1String(name))->maxLength(),
                     32767);
        const QStringList labels = LabelTexts(dialog);
        for (const char* caption :
             {"Project Name:", "First Name:", "Last Name:", "Email:", "Username:", "Password:", "Address:",
              "City:", "State/Province:", "Zip/Postal Code:", "URL:", "Reciprocal URL:",
              "Specify the titles, one per line. Submissions take them in this order:",
              "Specify the descriptions, one per line. Submissions take them in this order:",
              "Specify the keywords, one set per line. Submissions take them in this order:"})
            QVERIFY2(labels.contains(QLatin1String(caption)), caption);
        for (TFieldMemo* memo : {dialog.memTitles, dialog.memDescription, dialog.memKeywords}) {
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(memo->tabChangesFocus());
        }
        QWidget* pageControl = dialog.bsSkinPageControl1->focusProxy()
                                   ? dialog.bsSkinPageControl1->focusProxy()
                                   : dialog.bsSkinPageControl1;
        const QList<QWidget*> expected = {dialog.edtProjName, pageControl,          dialog.edtFirstName,
                                          dialog.edtLastName, dialog.edtEmail,      dialog.edtUsername,
                                          dialog.edtPassword, dialog.edtAddress,    dialog.edtCity,
                                          dialog.edtState,    dialog.edtZip,        dialog.edtMainURL,
                                          dialog.edtRecpURL,  dialog.memTitles,     dialog.memDescription,
                                          dialog.memKeywords, dialog.bsSkinButton1, dialog.bsSkinButton2};
        QCOMPARE(FocusOrder(expected), expected);
    }

    void projectNameTakesFifteenCharacters()
    {
        TDProjects projects;
        TScriptedMessageDialog messages;
        TfrmProject dialog(projects, messages);
        // Sixteen letters are typed and the "P" at the end must not arrive. Key events are used
        // because the limit is meant for typing; a longer name that is already stored is treated
        // differently, as the next test shows.
        QTest::keyClicks(dialog.edtProjName, QStringLiteral("ABCDEFGHIJKLMNOP"));
        QCOMPARE(dialog.edtProjName->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
    }

    void storedLongNameKeptWhole_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // At 26 characters the name is well over the 15 that can be typed, so any cut made on
        // loading or storing would show.
        const QString name = QStringLiteral("A name of twenty-six chars");
        QTest::newRow("untouched") << "" << name;
        QTest::newRow("typing adds nothing past it") << "xyz" << name;
    }

    void storedLongNameKeptWhole()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TDProjects projects;
        AddProject(projects, QStringLiteral("A name of twenty-six chars"));
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        // LoadProjectIntoControls() takes no argument, so EditIndex has to name the record before
        // the call.
        dialog.EditIndex = 0;
        dialog.LoadProjectIntoControls();
        QCOMPARE(dialog.edtProjName->text(), projects.Record(0).ProjName);
        // Moves the cursor to the end without selecting anything. With a selection, the typed
        // "xyz" would replace text instead of trying to extend it.
        dialog.edtProjName->end(false);
        QTest::keyClicks(dialog.edtProjName, typed);
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(mrOk));
        QCOMPARE(projects.Record(0).ProjName, stored);
        // The key has to follow the full name too; a key built from a shortened name would no
        // longer match its record.
        QCOMPARE(projects.Key(0), UpperAscii(stored));
    }

    void projectNameChecks_data()
    {
        QTest::addColumn<int>("editIndex");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("keys");

        // In the rows below, the last column is the full list of keys after the click. A refused
        // click must therefore leave ALPHA and BETA exactly as they were.
        const QString empty = QStringLiteral("Please specify a project name!");
        const QString exists = QStringLiteral("This project name already exists. Please specify a new name.");
        QTest::newRow("add, empty") << -1 << "" << QStringList{empty} << QStringList{"ALPHA", "BETA"};
        QTest::newRow("add, spaces") << -1 << "   " << QStringList{empty} << QStringList{"ALPHA", "BETA"};
        // A name made only of blanks counts as empty, and that includes tabs.
        QTest::newRow("add, tab and space")
            << -1 << "\t " << QStringList{empty} << QStringList{"ALPHA", "BETA"};
        QTest::newRow("add, same name other case")
            << -1 << "bEtA" << QStringList{exists} << QStringList{"ALPHA", "BETA"};
        QTest::newRow("add, new name")
            << -1 << "Gamma" << NoMessages << QStringList{"ALPHA", "BETA", "GAMMA"};
        // Blanks are ignored only when testing for an empty name. The duplicate check compares the
        // name as typed, so " Alpha" and "Alpha" are two different projects.
        QTest::newRow("add, leading space next to a stored name")
            << -1 << " Alpha" << NoMessages << QStringList{"ALPHA", "BETA", " ALPHA"};
        QTest::newRow("edit, spaces") << 0 << "  " << QStringList{empty} << QStringList{"ALPHA", "BETA"};
        QTest::newRow("edit, own name") << 1 << "Beta" << NoMessages << QStringList{"ALPHA", "BETA"};
        // The duplicate check applies to adding only. Renaming Beta to "alpha" is accepted without
        // a message and leaves two records with the key ALPHA.
        QTest::newRow("edit, another project's name")
            << 1 << "alpha" << NoMessages << QStringList{"ALPHA", "ALPHA"};
    }

    void projectNameChecks()
    {
        QFETCH(int, editIndex);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, keys);

        TDProjects projects;
        AddProject(projects, QStringLiteral("Alpha"));
        AddProject(projects, QStringLiteral("Beta"));
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        // With -1 nothing is loaded and the dialog stays in its add state, so Ok appends a record
        // instead of replacing one.
        if (editIndex >= 0) {
            dialog.EditIndex = editIndex;
            dialog.LoadProjectIntoControls();
        }
        dialog.edtProjName->setText(name);
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);

        QCOMPARE(msg.Texts(), messages);
        for (const auto& shown : msg.Shown) {
            QCOMPARE(shown.Kind, TMsgKind::Warning);
            QCOMPARE(shown.Buttons, TMsgButtons::Ok);
        }
        // After a refusal the result stays at mrNone, which tells a dialog still waiting for input
        // from one that was accepted or cancelled.
        QCOMPARE(dialog.result(), messages.isEmpty() ? int(mrOk) : int(mrNone));
        QStringList stored;
        for (int i = 0; i < projects.Count(); ++i)
            stored.append(projects.Key(i));
        QCOMPARE(stored, keys);
        // A new record goes to the end, so after adding "Gamma" to two projects it is looked up at
        // index 2. An edited record stays at its own index. The name itself keeps its case and
        // blanks; only the key is in capitals.
        if (messages.isEmpty())
            QCOMPARE(projects.Record(editIndex >= 0 ? editIndex : projects.Count() - 1).ProjName, name);
        // Two records may share a key after a rename; lookups find the first.
        QCOMPARE(projects.IndexOf(QStringLiteral("ALPHA")), 0);
    }

    void newProjectStoresEveryField()
    {
        TDProjects projects;
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        // The order of these pairs must match the list of record fields further down, since the
        // two are compared by position. The leading blank in the name, the trailing one in the
        // last URL and the "ü" would expose any trimming or loss of characters.
        const QList<std::pair<QLineEdit*, QString>> typed = {
            {dialog.edtProjName, " My Site"},
            {dialog.edtFirstName, "Ann"},
            {dialog.edtLastName, "Lee-Smith"},
            {dialog.edtEmail, "ann@example.org"},
            {dialog.edtUsername, "ann"},
            {dialog.edtPassword, "p@ss word"},
            {dialog.edtAddress, "1 Main St."},
            {dialog.edtCity, "Zürich"},
            {dialog.edtState, "ZH"},
            {dialog.edtZip, "8001"},
            {dialog.edtMainURL, "https://site.example/"},
            {dialog.edtRecpURL, "https://site.example/links "},
        };
        for (const auto& [edit, text] : typed)
            edit->setText(text);
        dialog.memTitles->setPlainText(QStringLiteral("Title one\nTitle two\nTitle three\n"));
        dialog.memKeywords->setPlainText(QStringLiteral("a, b\nc\u00a0d"));
        dialog.memDescription->setPlainText(QStringLiteral("  Indented description\t"));
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);

        QCOMPARE(projects.Count(), 1);
        QCOMPARE(projects.Key(0), QStringLiteral(" MY SITE"));
        const TDProject& p = projects.Record(0);
        const QStringList fields = {p.ProjName, p.FirstName, p.LastName, p.Email, p.Username, p.Password,
                                    p.Address,  p.City,      p.State,    p.Zip,   p.MainURL,  p.RecpURL};
        for (int i = 0; i < typed.size(); ++i)
            QCOMPARE(fields.at(i), typed.at(i).second);
        // Lines are joined with "$$", and the one break at the end of the typed text is gone, so
        // three titles give two separators.
        QCOMPARE(p.Titles, QStringLiteral("Title one$$Title two$$Title three"));
        QCOMPARE(p.Keywords, QStringLiteral("a, b$$c\u00a0d"));
        QCOMPARE(p.Descriptions, QStringLiteral("  Indented description\t"));
        // None of the twelve boxes belongs to Reserved, so a new record must leave it empty.
        QCOMPARE(p.Reserved, QString());
    }

    void memoLineBreaks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // One break at the very end is dropped and each remaining break becomes "$$". So
        // "a\nb\n\n" loses its last break and the other two become separators, giving "a$$b$$".
        QTest::newRow("one trailing break dropped") << "a\nb\n"
                                                    << "a$$b";
        QTest::newRow("second trailing break kept") << "a\nb\n\n"
                                                    << "a$$b$$";
        QTest::newRow("only a break") << "\n"
                                      << "";
        // An empty line is two breaks in a row, hence four dollar signs. It must survive, because
        // only the end of the text is trimmed.
        QTest::newRow("empty lines inside") << "a\n\nb"
                                            << "a$$$$b";
        // Shift+Enter in a Qt text edit inserts U+2028 instead of starting a new paragraph. It is
        // stored like any other line break.
        QTest::newRow("shift-enter line break") << "a\u2028b"
                                                << "a$$b";
    }

    void memoLineBreaks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TDProjects projects;
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        // Without a name Ok would be refused and there would be no record 0 to look at.
        dialog.edtProjName->setText(QStringLiteral("P"));
        dialog.memTitles->setPlainText(typed);
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(projects.Record(0).Titles, stored);
    }

    void editedProjectLoadsMemosAndKeepsReserved()
    {
        TDProjects projects;
        // The record in front puts the edited one at index 1, so code that always used the first
        // record would fail here.
        AddProject(projects, QStringLiteral("Other"));
        AddProject(projects, QStringLiteral("Site"), QStringLiteral("reserved value"));
        // The trailing "$$" loads as a break at the end of the memo. That makes this text change
        // when stored again, while the texts without one come back the same.
        projects.Record(1).Titles = QStringLiteral("One$$Two$$");
        projects.Record(1).Keywords = QStringLiteral("k1");
        projects.Record(1).Descriptions = QStringLiteral("has $$ inside");
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        dialog.EditIndex = 1;
        dialog.LoadProjectIntoControls();
        QCOMPARE(dialog.edtProjName->text(), QStringLiteral("Site"));
        QCOMPARE(dialog.memTitles->toPlainText(), QStringLiteral("One\nTwo\n"));
        // A "$$" typed into a line comes back as a line break.
        QCOMPARE(dialog.memDescription->toPlainText(), QStringLiteral("has \n inside"));

        dialog.edtProjName->setText(QStringLiteral("Renamed"));
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(mrOk));
        // A rename changes the key in place: the count stays at two and the record keeps its
        // index.
        QCOMPARE(projects.Count(), 2);
        QCOMPARE(projects.Key(1), QStringLiteral("RENAMED"));
        // The dialog has no box for this value, so it has to be carried over from the old record
        // when the edit is stored.
        QCOMPARE(projects.Record(1).Reserved, QStringLiteral("reserved value"));
        // One trailing line break is dropped each time the memo is stored.
        QCOMPARE(projects.Record(1).Titles, QStringLiteral("One$$Two"));
        QCOMPARE(projects.Record(1).Keywords, QStringLiteral("k1"));
        QCOMPARE(projects.Record(1).Descriptions, QStringLiteral("has $$ inside"));
    }

    void cancelLeavesProjectUnchanged()
    {
        TDProjects projects;
        AddProject(projects, QStringLiteral("Site"), QStringLiteral("r"));
        projects.Record(0).FirstName = QStringLiteral("Ann");
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        dialog.EditIndex = 0;
        dialog.LoadProjectIntoControls();
        // A name, a plain box and a memo are all changed, so a control that wrote to the record
        // before Ok would be noticed.
        dialog.edtProjName->setText(QStringLiteral("Changed"));
        dialog.edtFirstName->setText(QStringLiteral("Bob"));
        dialog.memTitles->setPlainText(QStringLiteral("new"));
        QTest::mouseClick(dialog.bsSkinButton2, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(mrCancel));
        QCOMPARE(projects.Key(0), QStringLiteral("SITE"));
        QCOMPARE(projects.Record(0).ProjName, QStringLiteral("Site"));
        QCOMPARE(projects.Record(0).FirstName, QStringLiteral("Ann"));
        QCOMPARE(projects.Record(0).Titles, QString());
        QVERIFY(msg.Shown.isEmpty());
    }

    void unreadablePasswordKeptUntilRetyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("unreadable");
        // An unreadable password is held apart from Password, which is empty. If the box is left
        // alone, Ok must keep the held text; otherwise editing some other field would lose it.
        // Once a new password is typed, it takes over and the held text is cleared.
        QTest::newRow("untouched") << ""
                                   << ""
                                   << "SEALED-BLOB";
        QTest::newRow("new password typed") << "fresh"
                                            << "fresh"
                                            << "";
    }

    void unreadablePasswordKeptUntilRetyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, unreadable);
        TDProjects projects;
        AddProject(projects, QStringLiteral("Site"));
        projects.Record(0).UnreadablePassword = QStringLiteral("SEALED-BLOB");
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        dialog.EditIndex = 0;
        dialog.LoadProjectIntoControls();
        // Typing adds to whatever is in the box, so the "fresh" row also shows that the unreadable
        // text was not loaded into it.
        QTest::keyClicks(dialog.edtPassword, typed);
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(projects.Record(0).Password, password);
        QCOMPARE(projects.Record(0).UnreadablePassword, unreadable);
    }

    // ---- Keeping "^" and line breaks out of the fields ----------------------------------------------

    void singleLineBoxesDropLineBreakers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("typed caret") << "type"
                                     << "a^b c"
                                     << "ab c";
        // The breaks vanish without a blank in their place, so "2\r\nnext\n" becomes "2next".
        QTest::newRow("pasted line breaks and caret") << "paste"
                                                      << "http://x.example/?a=1^2\r\nnext\n"
                                                      << "http://x.example/?a=12next";
        QTest::newRow("inserted text") << "insert"
                                       << "\r^\n"
                                       << "";
        // Only the caret, CR and LF are removed. A percent-coded caret, "$$", a tab, and blanks at
        // either end must come through untouched.
        QTest::newRow("everything else exact") << "paste"
                                               << "  %5E $$ \t é "
                                               << "  %5E $$ \t é ";
    }

    void singleLineBoxesDropLineBreakers()
    {
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        TDProjects projects;
        TDDirectories directories;
        TScriptedMessageDialog msg;
        TfrmProject project(projects, msg);
        TfrmDirectory directory(directories, msg);
        QList<QLineEdit*> boxes = project.findChildren<QLineEdit*>();
        boxes += directory.findChildren<QLineEdit*>();
        // Twelve boxes come from the project editor and six from the directory editor. The count
        // makes the test fail when a box is added or removed, so the list has to be looked at
        // again.
        QCOMPARE(boxes.size(), 12 + 6);
        for (QLineEdit* box : boxes) {
            if (how == QLatin1String("type")) {
                QTest::keyClicks(box, input);
            } else if (how == QLatin1String("paste")) {
                QGuiApplication::clipboard()->setText(input);
                box->paste();
            } else {
                // The rows labelled "insert" end up here; this puts text in from code, without key
                // events or the clipboard.
                box->insert(input);
            }
            // The password is stored sealed, which never holds "^": only line breaks are dropped there.
            QString expected = input;
            if (box == project.edtPassword)
                expected.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            else
                expected = kept;
            QCOMPARE(box->text(), expected.left(box->maxLength()));
        }
    }

    void passwordKeepsCaretAndIsSealedOnOk()
    {
        TDProjects projects;
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        dialog.edtProjName->setText(QStringLiteral("Site"));
        QTest::keyClicks(dialog.edtPassword, QStringLiteral("pa^ss^"));
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(mrOk));
        const TDProject& stored = projects.Record(0);
        // The record in memory holds the password as typed, carets included. The file form checked
        // below is the sealed text, and that is what must be free of "^".
        QCOMPARE(stored.Password, QStringLiteral("pa^ss^"));
        QVERIFY(PasswordSealed(stored));
        QVERIFY(PasswordToFile(stored).startsWith(QLatin1String("$QP2$")));
        QVERIFY(!PasswordToFile(stored).contains(QLatin1Char('^')));
    }

    // A password that cannot be sealed is refused on Ok with the reason, and the editor stays open with
    // nothing stored; a change that does not touch the password needs no key.
    void unsealablePasswordKeepsEditorOpen()
    {
        // The key file, not a desktop keyring, is what fails here.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QTemporaryDir keys;
        // An ordinary file is used as if it were a folder: no directory can exist at
        // "file/Quillon", so the key cannot be stored or read there.
        QFile blocker(keys.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The variable belongs to the whole process, so its old value is kept and put back at the
        // end of the test.
        const QByteArray previousKeyDir = qgetenv("QUILLON_KEY_DIR");
        qputenv("QUILLON_KEY_DIR", QFile::encodeName(blocker.fileName() + QStringLiteral("/Quillon")));
        TDProjects projects;
        AddProject(projects, QStringLiteral("Site"));
        // Gives the record a password that cannot be read, to show that a failed Ok does not throw
        // it away.
        projects.Record(0).UnreadablePassword = QStringLiteral("$QP1$sealed-elsewhere");
        TScriptedMessageDialog msg;
        {
            TfrmProject dialog(projects, msg);
            dialog.EditIndex = 0;
            dialog.LoadProjectIntoControls();
            dialog.edtFirstName->setText(QStringLiteral("Ann"));
            QTest::keyClicks(dialog.edtPassword, QStringLiteral("new secret"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(mrNone));
            QCOMPARE(msg.Shown.size(), 1);
            QCOMPARE(msg.Shown[0].Kind, TMsgKind::Error);
            QVERIFY2(msg.Shown[0].Text.contains(QLatin1String("password key")),
                     qPrintable(msg.Shown[0].Text));
            // The first name was changed together with the password. It must still be empty,
            // because a failure to seal has to stop the whole store and not just the password.
            QCOMPARE(projects.Record(0).FirstName, QString());
            QCOMPARE(projects.Record(0).UnreadablePassword, QStringLiteral("$QP1$sealed-elsewhere"));

            // Once the key can be had, the same Ok stores the project.
            qputenv("QUILLON_KEY_DIR", QFile::encodeName(keys.filePath(QStringLiteral("Quillon"))));
            // Nothing is typed again: the refused dialog still holds the new name and password,
            // and this click stores both.
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(mrOk));
            QCOMPARE(projects.Record(0).FirstName, QStringLiteral("Ann"));
            QCOMPARE(projects.Record(0).Password, QStringLiteral("new secret"));
            QVERIFY(projects.Record(0).UnreadablePassword.isEmpty());
            QVERIFY(PasswordSealed(projects.Record(0)));
        }
        // The key folder is made unusable again, but now only the city changes. The password was
        // sealed by the earlier Ok, so this one has nothing to seal and must succeed.
        qputenv("QUILLON_KEY_DIR", QFile::encodeName(blocker.fileName() + QStringLiteral("/Quillon")));
        {
            TfrmProject dialog(projects, msg);
            dialog.EditIndex = 0;
            dialog.LoadProjectIntoControls();
            dialog.edtCity->setText(QStringLiteral("Bern"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(mrOk));
            QCOMPARE(projects.Record(0).City, QStringLiteral("Bern"));
            QCOMPARE(projects.Record(0).Password, QStringLiteral("new secret"));
        }
        qputenv("QUILLON_KEY_DIR", previousKeyDir);
    }

    void memosDropCaretKeepLineBreaks()
    {
        TDProjects projects;
        TScriptedMessageDialog msg;
        TfrmProject dialog(projects, msg);
        // Typing, pasting and inserting from code each bring in a caret. Typing leaves "onetwo",
        // the paste adds "three", a break, "four" and another break, and "five" then starts the
        // third line. The pasted CR LF counts as one break.
        QTest::keyClicks(dialog.memTitles, QStringLiteral("one^two"));
        QGuiApplication::clipboard()->setText(QStringLiteral("^three\r\nfour^\n"));
        dialog.memTitles->paste();
        dialog.memTitles->insertPlainText(QStringLiteral("fi^ve"));
        QCOMPARE(dialog.memTitles->toPlainText(), QStringLiteral("onetwothree\nfour\nfive"));
        dialog.edtProjName->setText(QStringLiteral("P"));
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(projects.Record(0).Titles, QStringLiteral("onetwothree$$four$$five"));
    }

    // ---- Directory editor -----------------------------------------------------------------------

    void directoryEditorLayout()
    {
        TDDirectories directories;
        TScriptedMessageDialog msg;
        TfrmDirectory dialog(directories, msg);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Directory"));
        QCOMPARE(dialog.EditIndex, -1);
        QCOMPARE(dialog.bsSkinButton1->text(), QStringLiteral("Ok"));
        QCOMPARE(dialog.bsSkinButton2->text(), QStringLiteral("Cancel"));
        // The labels are compared in order, and "Category" really has no colon. The extra
        // parentheses keep the commas of the braced list from being read as further arguments of
        // the macro.
        QCOMPARE(LabelTexts(dialog),
                 (QStringList{"Title:", "URL:", "Category", "Type:", "Page Rank:", "Alexa Rank:"}));
        // Unlike the project editor, the two buttons come first in the Tab order and the boxes
        // follow.
        const QList<QWidget*> expected = {dialog.bsSkinButton1, dialog.bsSkinButton2, dialog.edtTitle,
                                          dialog.edtURL,        dialog.edtCategory,   dialog.edtType,
                                          dialog.edtPageRank,   dialog.edtAlexaRank};
        QCOMPARE(FocusOrder(expected), expected);
        for (QLineEdit* box : dialog.findChildren<QLineEdit*>())
            QCOMPARE(box->maxLength(), 32767);
    }

    void directoryTitleChecks_data()
    {
        QTest::addColumn<int>("editIndex");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("keys");

        const QString empty = QStringLiteral("Please specify a directory name!");
        const QString exists =
            QStringLiteral("This directory name already exists. Please specify a new name.");
        // The keys that must remain after a refused click, and also after saving a directory under
        // its own title.
        const QStringList two = {"DMOZ", "JOANT'S"};
        QTest::newRow("add, empty") << -1 << "" << QStringList{empty} << two;
        QTest::newRow("add, spaces") << -1 << "    " << QStringList{empty} << two;
        QTest::newRow("add, same title other case") << -1 << "dMoZ" << QStringList{exists} << two;
        QTest::newRow("add, new title")
            << -1 << "Best Of" << NoMessages << QStringList{"DMOZ", "JOANT'S", "BEST OF"};
        // As with projects, blanks count in the comparison: " DMOZ" is a new title beside "Dmoz".
        QTest::newRow("add, leading space")
            << -1 << " DMOZ" << NoMessages << QStringList{"DMOZ", "JOANT'S", " DMOZ"};
        QTest::newRow("edit, empty") << 1 << "" << QStringList{empty} << two;
        QTest::newRow("edit, own title") << 1 << "Joant's" << NoMessages << two;
        // The duplicate check is skipped when editing, so two records may end up with the key
        // DMOZ.
        QTest::newRow("edit, another's title") << 1 << "dmoz" << NoMessages << QStringList{"DMOZ", "DMOZ"};
    }

    void directoryTitleChecks()
    {
        QFETCH(int, editIndex);
        QFETCH(QString, title);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, keys);

        TDDirectories directories;
        AddDirectory(directories, QStringLiteral("Dmoz"));
        AddDirectory(directories, QStringLiteral("Joant's"));
        TScriptedMessageDialog msg;
        TfrmDirectory dialog(directories, msg);
        if (editIndex >= 0) {
            dialog.EditIndex = editIndex;
            dialog.LoadDirectoryIntoControls();
        }
        dialog.edtTitle->setText(title);
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);

        QCOMPARE(msg.Texts(), messages);
        for (const auto& shown : msg.Shown) {
            QCOMPARE(shown.Kind, TMsgKind::Warning);
            QCOMPARE(shown.Buttons, TMsgButtons::Ok);
        }
        QCOMPARE(dialog.result(), messages.isEmpty() ? int(mrOk) : int(mrNone));
        QStringList stored;
        for (int i = 0; i < directories.Count(); ++i)
            stored.append(directories.Key(i));
        QCOMPARE(stored, keys);
        // Holds for all rows: neither a second DMOZ from a rename nor the added " DMOZ" may hide
        // the first record.
        QCOMPARE(directories.IndexOf(QStringLiteral("DMOZ")), 0);
    }

    void newDirectoryStoresBoxesAsTyped()
    {
        TDDirectories directories;
        TScriptedMessageDialog msg;
        TfrmDirectory dialog(directories, msg);
        dialog.edtTitle->setText(QStringLiteral("Free Links "));
        dialog.edtURL->setText(QStringLiteral("http://free.example/submit.php?cat=3&x=1"));
        dialog.edtCategory->setText(QStringLiteral("General"));
        dialog.edtType->setText(QStringLiteral("Free"));
        dialog.edtPageRank->setText(QStringLiteral("five"));
        dialog.edtAlexaRank->setText(QStringLiteral("12,345 (approx)"));
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(mrOk));
        QCOMPARE(directories.Count(), 1);
        QCOMPARE(directories.Key(0), QStringLiteral("FREE LINKS "));
        const TDDirectory& d = directories.Record(0);
        QCOMPARE(
            (QStringList{d.Title, d.URL, d.Category(), d.Type(), d.PageRank(), d.AlexaRank(), d.Reserved()}),
            (QStringList{"Free Links ", "http://free.example/submit.php?cat=3&x=1", "General", "Free", "five",
                         "12,345 (approx)", ""}));
    }

    void editedDirectoryKeepsReserved()
    {
        TDDirectories directories;
        AddDirectory(directories, QStringLiteral("Dmoz"), QStringLiteral("old reserved"));
        TScriptedMessageDialog msg;
        TfrmDirectory dialog(directories, msg);
        dialog.setWindowTitle(QStringLiteral("Edit Directory"));
        dialog.EditIndex = 0;
        dialog.LoadDirectoryIntoControls();
        QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://dmoz.example/"));
        dialog.edtTitle->setText(QStringLiteral("Open Directory"));
        dialog.edtPageRank->setText(QStringLiteral("7"));
        QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        QCOMPARE(directories.Key(0), QStringLiteral("OPEN DIRECTORY"));
        QCOMPARE(directories.Record(0).Title, QStringLiteral("Open Directory"));
        QCOMPARE(directories.Record(0).PageRank(), QStringLiteral("7"));
        QCOMPARE(directories.Record(0).URL, QStringLiteral("http://dmoz.example/"));
        QCOMPARE(directories.Record(0).Reserved(), QStringLiteral("old reserved"));
    }

    void cancelLeavesDirectoryUnchanged()
    {
        TDDirectories directories;
        AddDirectory(directories, QStringLiteral("Dmoz"), QStringLiteral("r"));
        TScriptedMessageDialog msg;
        TfrmDirectory dialog(directories, msg);
        dialog.EditIndex = 0;
        dialog.LoadDirectoryIntoControls();
        for (QLineEdit* box : dialog.findChildren<QLineEdit*>())
            box->setText(QStringLiteral("changed"));
        QTest::mouseClick(dialog.bsSkinButton2, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(mrCancel));
        QCOMPARE(directories.Key(0), QStringLiteral("DMOZ"));
        const TDDirectory& d = directories.Record(0);
        QCOMPARE((QStringList{d.Title, d.URL, d.Category(), d.Reserved()}),
                 (QStringList{"Dmoz", "http://dmoz.example/", "", "r"}));
    }
};

// Provides main() with a QApplication, which the widgets and the clipboard need. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
