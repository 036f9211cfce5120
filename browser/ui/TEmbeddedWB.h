#pragma once

#include "browser/UFormFill.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class QTimer;
class QWebEngineCertificateError;
class QWebEnginePage;
class QWebEngineView;

// The embedded browser of the main window. The web engine starts with the first page opened, so the
// window opens without paying for it; until then the browser is empty.
//
// The pane opens web pages only (see PaneAddress), and the pages' console messages are dropped: they can
// carry what was filled in.
//
// The form operations call a script that every document of the pane gets when it is made (in a world of
// its own, out of reach of the page's scripts). Values go into the page as JSON data. No operation waits:
// each answers through its done, called once from the event loop (never inside the call), with the page's
// answer or with no answer (an empty listing, false, 0) when no page is open, the page starts another load
// first, or nothing comes within ScriptTimeoutMs. Once the pane is gone, or its calls were ended
// (EndScripts), done is not called at all. done runs from the event loop, so it must not throw (see
// RunGuarded).
class TEmbeddedWB : public QWidget
{
    Q_OBJECT

public:
    explicit TEmbeddedWB(QWidget* parent = nullptr);
    ~TEmbeddedWB() override;

    // A load has started and not finished.
    bool Busy() const;
    void Stop();
    // Nothing happens where the history holds no such page.
    void GoBack();
    void GoForward();
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The address on view; empty while nothing has been opened.
    QUrl Url() const;
    void Refresh();
    // Throws EQuillonError for an address the pane does not open (see PaneAddress).
    void Navigate(const QString& url);

    // Asked when a site's certificate is not valid: true opens the page anyway, and that certificate is then
    // trusted at that host and port until the pane is destroyed. Without a question such pages are not
    // opened.
    using TCertificateQuestion = std::function<bool(const QString& host, const QString& reason)>;
    void SetCertificateQuestion(TCertificateQuestion question) { FCertificateQuestion = std::move(question); }
    // Whether a certificate that is not valid was accepted for the address's host and port.
    bool HasCertificateException(const QUrl& url) const;

    // Shows the page's alert() (question false) and confirm() (question true; the answer is the result).
    // Without one the engine's own dialogs are shown.
    using TPageDialog = std::function<bool(const QUrl& origin, const QString& text, bool question)>;
    void SetPageDialog(TPageDialog dialog) { FPageDialog = std::move(dialog); }
    // Asked when a page keeps opening dialogs (a fourth within a few seconds): true keeps the page's dialogs
    // away until another page is opened.
    void SetStopDialogsQuestion(std::function<bool()> question)
    {
        FStopDialogsQuestion = std::move(question);
    }

    // How much of each element's text the listing carries. NameLabelsOnly leaves out every value that
    // holds no "Name :" label in any letter case: the names read from the lines stay the same, and a
    // large page crosses over to the program much faster.
    enum class TElementText
    {
        Whole,
        NameLabelsOnly
    };

    using TListed = std::function<void(const TFormListing& listing)>;
    // Lists every element of every form of the top-level document, one line each (see ElementLine), in the
    // listing's Lines; IsHtml is false when no HTML document is loaded (or no answer came). A failure
    // part-way keeps the lines read so far.
    void ListFormElements(TListed done, TElementText text = TElementText::Whole);
    // ListFormElements with NameLabelsOnly, the fields outside any form after the forms' elements, then the
    // same for each frame of the page's own site and, for each element, what the fill needs of it; label
    // texts only with withLabels. The hosts of the frames of other sites a person sees come with it. The
    // listing is bounded (documents and elements listed, characters per text), so a page's size does not
    // decide a Fill's time.
    void ListFormFields(bool withLabels, TListed done);

    // Every write below leaves alone what the user cannot see or edit as text (hidden fields, buttons, file
    // boxes, check boxes, radio buttons, disabled or read-only fields), changes a list box only to an
    // option whose value or text is the value (case and surrounding blanks aside), goes through the
    // element prototype's own value setter and then sends the page bubbling input and change events.
    //
    // Writes the value into every form element named exactly fieldName; true when at least one took it.
    void SetFormFieldValue(const QString& fieldName, const QString& fieldValue,
                           std::function<void(bool)> done);
    // SetFormFieldValue for each assignment in order, all in one trip to the page; one result each.
    void SetFormFieldValues(const QList<TFieldAssignment>& assignments,
                            std::function<void(const QList<bool>&)> done);
    // Writes each value into the element at its place in ListFormFields's list when the document is still
    // the one listed (its origin), that element still bears the name, is still visible, and is a password
    // box exactly when the value is the password; all in one trip to the page. A list box may take one of
    // the write's alternatives. Each element written is tinted (a light background, as browsers' autofill
    // marks what it wrote) until the person edits it. done gets the number of elements that took a value.
    void FillFormFields(const QList<TFieldWrite>& writes, const QString& origin,
                        std::function<void(int)> done);
    // After a Fill: the keyboard focus goes into the page, on the first empty visible box of the form filled
    // last, or on its send button. False when neither is there (the focus then stays where it was).
    void FocusFilledForm(std::function<void(bool)> done = {});

    // Whether a form operation still waits for its answer.
    bool ScriptsPending() const { return !FScripts.isEmpty(); }
    // Ends every form operation under way without calling its done.
    void EndScripts();

    // The engine's view and page, or null while nothing has been opened.
    QWebEngineView* View() const { return FView; }
    QWebEnginePage* Page() const;

    // How long a script answer is awaited before the operation counts as answered with nothing.
    static constexpr int ScriptTimeoutMs = 10000;

signals:
    void ProgressChange(int progress, int progressMax);
    void DocumentComplete(bool ok);
    // The address on view changed, and with it the history.
    void UrlChanged(const QUrl& url);
    // The person sent, by a click or key of their own, a form that Fill wrote into; url is the page's.
    void FilledFormSent(const QUrl& url);
    // The page asked for an address of another scheme than http and https, which the pane does not open
    // and never hands to the desktop.
    void NavigationRefused(const QUrl& url);
    // The page began to load another document; the form operations under way have had no answer.
    void LoadStarted();

private:
    QWebEngineView* EnsureView();
    // Runs script in the page's own world; done gets its result, or an invalid value when there is no page
    // or no script, the page starts another load first, or no answer comes in time (see the class comment).
    void RunScript(const QString& script, std::function<void(const QVariant&)> done);
    // Hands a call's result to its done, once; nothing when the call has been answered or ended already.
    void Answer(quint64 call, const QVariant& result);
    // Answers every call under way with nothing (from the event loop); their own answers are dropped.
    void AnswerAllWithNothing();
    void ListElements(TElementText text, bool withFields, bool withLabels, TListed done);
    void PageCertificateError(const QWebEngineCertificateError& error);
    void AnswerCertificateError(QWebEngineCertificateError error);

    QWebEngineView* FView = nullptr;
    // What the page script says in the console, in its own world, when the person sent a filled form.
    const QString FSubmittedToken;
    TCertificateQuestion FCertificateQuestion;
    TPageDialog FPageDialog;
    std::function<bool()> FStopDialogsQuestion;
    // "host:port fingerprint" of each certificate accepted, and "host:port" of each place with one.
    QSet<QString> FTrustedCertificates;
    QSet<QString> FCertificateExceptions;
    // The form operations waiting for their answers, by call number, each with its time-out.
    struct TScriptCall
    {
        std::function<void(const QVariant&)> Done;
        QTimer* TimeOut = nullptr;
    };
    QHash<quint64, TScriptCall> FScripts;
    quint64 FLastScript = 0;
};
