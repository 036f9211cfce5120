#include "browser/ui/TEmbeddedWB.h"

#include "base/UErrors.h"
#include "browser/UAddresses.h"
#include "browser/USendingProof.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <memory>
#include <utility>

// A resource of a static library is registered by hand (outside any namespace).
static void RegisterFormScript()
{
    Q_INIT_RESOURCE(forms);
}

namespace {

QString SiteAndPort(const QUrl& url)
{
    // A URL without a port counts as 443 and the host is lowered, so "HOST" and "host:443" give
    // the same key.
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(443));
}

QByteArray AsJsonText(const QString& text)
{
    // The text is wrapped in an array to have it quoted and escaped, and the brackets are then cut
    // off: ["a"] becomes "a", quotes included.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

// The page script (QuillonForms.js) called with the token it says when a filled form is sent.
QString FormLibrary(const QString& submittedToken)
{
    RegisterFormScript();
    QFile script(QStringLiteral(":/browser/QuillonForms.js"));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(script.readAll()) + QStringLiteral("(") +
           QString::fromUtf8(AsJsonText(submittedToken)) + QStringLiteral(");");
}

void InstallFormLibrary(QWebEnginePage* page, const QString& submittedToken)
{
    QWebEngineScript library;
    library.setName(QStringLiteral("QuillonForms"));
    // This world is separate from the one the page's own scripts run in, so their names do not
    // clash. RunScript must use the same world, or QuillonForms would be undefined there.
    library.setWorldId(QWebEngineScript::ApplicationWorld);
    // At this point the library is in place before the page's own content is parsed.
    library.setInjectionPoint(QWebEngineScript::DocumentCreation);
    library.setRunsOnSubFrames(false);
    library.setSourceCode(FormLibrary(submittedToken));
    page->scripts().insert(library);
}

// A call of one form operation; null from a document without the library, which has no forms to offer.
QString FormCall(const char* operation, const QByteArray& argumentJson)
{
    // typeof accepts an undeclared name, where a plain mention would raise an error. The JSON
    // array is passed as one argument, as in QuillonForms.list([true,false,false]).
    return QStringLiteral("typeof QuillonForms === 'undefined' ? null : QuillonForms.") +
           QLatin1String(operation) + QLatin1Char('(') + QString::fromUtf8(argumentJson) + QLatin1Char(')');
}

QByteArray AsJson(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray PairsAsJson(const QList<TFieldAssignment>& assignments)
{
    QJsonArray pairs;
    for (const TFieldAssignment& a : assignments)
        pairs.append(QJsonArray{a.FieldName, a.Value});
    return AsJson(pairs);
}

QByteArray WritesAsJson(const QList<TFieldWrite>& writes, const QString& origin)
{
    QJsonArray rows;
    for (const TFieldWrite& w : writes)
        rows.append(
            QJsonArray{w.Element, w.Name, w.Value, w.Password, QJsonArray::fromStringList(w.Alternatives)});
    return AsJson(QJsonArray{rows, origin});
}

TFieldKind KindFromPage(const QString& kind)
{
    if (kind == QLatin1String("text"))
        return TFieldKind::Text;
    if (kind == QLatin1String("list"))
        return TFieldKind::List;
    // A word not known here counts as Other, the kind a fill leaves alone.
    return TFieldKind::Other;
}

// The parts of a listing row: the six of its element line, then with fields the rest.
constexpr qsizetype LineParts = 6;
constexpr qsizetype FieldParts = 15;

TFormField FieldFromRow(const QJsonArray& parts)
{
    TFormField field;
    field.Name = parts[0].toString();
    field.Kind = KindFromPage(parts[6].toString());
    field.Autocomplete = parts[7].toString();
    for (const QJsonValue& label : parts[8].toArray())
        field.Labels.append(label.toString());
    field.InputType = parts[9].toString();
    field.Visible = parts[10].toBool();
    field.Group = parts[11].toInt();
    field.MaxLength = parts[12].toInt(-1);
    field.Empty = parts[13].toBool();
    field.Language = parts[14].toString();
    return field;
}

// A page asks for a scheme of another program ("quillontest:", "mailto:", ...) by a link, a form, a script, a
// pop-up or a redirect; the engine would hand it to the desktop. The pane opens web pages only; a frame
// inside one may also show what the page made itself.
bool MayNavigateTo(const QUrl& url, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // "about:blank" is therefore let through in a frame but refused as the page itself.
    return !isMainFrame && (scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
                            scheme == QLatin1String("blob"));
}

// What the page tells its owner, and asks of it.
struct TPageHooks
{
    // A console message equal to this text is taken as the sign that a filled form was sent.
    QString SubmittedToken;
    std::function<void()> FilledFormSent;
    std::function<void(const QUrl&)> NavigationRefused;
    // Empty when the owner set no dialog; the page then uses the engine's own.
    TEmbeddedWB::TPageDialog Dialog;
    std::function<bool()> StopDialogs;
};

// Tells the page of the POSTs its scripts make to its own site (fetch, XMLHttpRequest): one may carry a form
// the page sent itself once its own check passed. One to another site (a counter, an advertiser) carries no
// directory's form. Asked on the engine's thread; the page hears it on its own.
class TScriptPostWatcher : public QWebEngineUrlRequestInterceptor
{
public:
    TScriptPostWatcher(QObject* page, std::function<void()> posted)
        : QWebEngineUrlRequestInterceptor(page), FPosted(std::move(posted))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr ||
            info.requestMethod() != QByteArrayLiteral("POST"))
            return;
        const QString site = SiteOf(info.requestUrl());
        if (!site.isEmpty() && site == SiteOf(info.firstPartyUrl()))
            QMetaObject::invokeMethod(parent(), FPosted, Qt::QueuedConnection);
    }

private:
    const std::function<void()> FPosted;
};

// Counts a page's dialogs: once three came within a few seconds, the next one first asks whether to stop
// them; stopped, they stay away until another page is opened.
class TDialogThrottle
{
public:
    // The clock runs on, since only differences between its times count.
    void NewPage()
    {
        FShown.clear();
        FStopped = false;
    }
    bool MayShow(const std::function<bool()>& stopDialogs)
    {
        if (FStopped)
            return false;
        if (!FClock.isValid())
            FClock.start();
        const qint64 now = FClock.elapsed();
        // With dialogs at 0, 1000 and 2000 ms, one at 3000 finds three and asks first; one at 7500
        // finds all of them older than 5000 ms and is shown without a question.
        FShown.removeIf([now](qint64 shown) { return now - shown > WindowMs; });
        if (FShown.size() >= 3) {
            // Cleared before asking, so after "go on" this dialog and two more pass before the
            // question can return.
            FShown.clear();
            if (stopDialogs && stopDialogs()) {
                FStopped = true;
                return false;
            }
        }
        // The clock is read again because the question may have stood open for long; the time in
        // now would let this entry expire too early.
        FShown.append(FClock.elapsed());
        return true;
    }

private:
    static constexpr qint64 WindowMs = 5000;
    QElapsedTimer FClock;
    QList<qint64> FShown;
    bool FStopped = false;
};

// The page's console is not printed anywhere: a page may log what was filled in, and the engine's own
// warnings quote field values (a password put into a number field, say).
class TPanePage : public QWebEnginePage
{
public:
    TPanePage(QObject* parent, TPageHooks hooks) : QWebEnginePage(parent), FHooks(std::move(hooks))
    {
        FClock.start();
        setUrlRequestInterceptor(
            new TScriptPostWatcher(this, [this] { Prove(TSendingProof::TEvent::ScriptPost); }));
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        if (message == FHooks.SubmittedToken)
            Prove(TSendingProof::TEvent::PersonSubmitted);
        else if (message == FHooks.SubmittedToken + QLatin1String("-other"))
            Prove(TSendingProof::TEvent::OtherSubmit);
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!MayNavigateTo(url, isMainFrame)) {
            FHooks.NavigationRefused(url);
            return false;
        }
        if (type == NavigationTypeFormSubmitted)
            Prove(TSendingProof::TEvent::FormNavigation);
        if (isMainFrame)
            FDialogs.NewPage();
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
        if (!FDialogs.MayShow(FHooks.StopDialogs))
            return;
        if (FHooks.Dialog)
            FHooks.Dialog(origin, text, false);
        else
            QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override
    {
        if (!FDialogs.MayShow(FHooks.StopDialogs))
            return false;
        return FHooks.Dialog ? FHooks.Dialog(origin, text, true)
                             : QWebEnginePage::javaScriptConfirm(origin, text);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override
    {
        return FDialogs.MayShow(FHooks.StopDialogs) &&
               QWebEnginePage::javaScriptPrompt(origin, text, value, result);
    }

private:
    void Prove(TSendingProof::TEvent event)
    {
        if (FProof.Happened(event, FClock.elapsed()))
            FHooks.FilledFormSent();
    }

    TPageHooks FHooks;
    TSendingProof FProof;
    QElapsedTimer FClock;
    TDialogThrottle FDialogs;
};

// The pane has no tabs or windows of its own: a link or script asking for a new window opens its page
// in the pane.
class TSinglePaneView : public QWebEngineView
{
public:
    TSinglePaneView(QWidget* parent, TPageHooks hooks) : QWebEngineView(parent)
    {
        // The page is a child of the view and is deleted with it.
        setPage(new TPanePage(this, std::move(hooks)));
    }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return this; }
};

// A certificate answer holds for one certificate at one host and port.
QString CertificateKey(const QWebEngineCertificateError& error)
{
    const QList<QSslCertificate> chain = error.certificateChain();
    // The first certificate in the chain is the site's own. A replaced certificate has another
    // fingerprint and thus another key, so an earlier answer does not cover it.
    const QByteArray fingerprint =
        chain.isEmpty() ? QByteArray() : chain.first().digest(QCryptographicHash::Sha256).toHex();
    return SiteAndPort(error.url()) + QLatin1Char(' ') + QString::fromLatin1(fingerprint);
}

} // namespace

TEmbeddedWB::TEmbeddedWB(QWidget* parent)
    : QWidget(parent), FSubmittedToken(QStringLiteral("quillon-submitted-") +
                                       QString::number(QRandomGenerator::system()->generate64(), 36))
{
    // EnsureView adds the view to this layout; it stays empty until the first navigation.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The engine answers the scripts still running while the page goes; those answers find no call left.
TEmbeddedWB::~TEmbeddedWB()
{
    EndScripts();
    delete FView;
    FView = nullptr;
}

QWebEngineView* TEmbeddedWB::EnsureView()
{
    if (!FView) {
        TPageHooks hooks;
        hooks.SubmittedToken = FSubmittedToken;
        hooks.FilledFormSent = [this] { emit FilledFormSent(Url()); };
        hooks.NavigationRefused = [this](const QUrl& url) { emit NavigationRefused(url); };
        hooks.Dialog = [this](const QUrl& origin, const QString& text, bool question) {
            return FPageDialog ? FPageDialog(origin, text, question) : false;
        };
        hooks.StopDialogs = [this] { return FStopDialogsQuestion && FStopDialogsQuestion(); };
        if (!FPageDialog)
            hooks.Dialog = nullptr;
        FView = new TSinglePaneView(this, std::move(hooks));
        FView->setObjectName(objectName() + QStringLiteral("View"));
        InstallFormLibrary(FView->page(), FSubmittedToken);
        layout()->addWidget(FView);
        connect(FView, &QWebEngineView::loadProgress, this,
                [this](int progress) { emit ProgressChange(progress, 100); });
        connect(FView, &QWebEngineView::loadFinished, this, &TEmbeddedWB::DocumentComplete);
        connect(FView, &QWebEngineView::urlChanged, this, &TEmbeddedWB::UrlChanged);
        connect(FView->page(), &QWebEnginePage::certificateError, this, &TEmbeddedWB::PageCertificateError);
        connect(FView->page(), &QWebEnginePage::loadStarted, this, [this] {
            AnswerAllWithNothing();
            emit LoadStarted();
        });
    }
    return FView;
}

QWebEnginePage* TEmbeddedWB::Page() const
{
    return FView ? FView->page() : nullptr;
}

bool TEmbeddedWB::Busy() const
{
    return FView && FView->page()->isLoading();
}

void TEmbeddedWB::Stop()
{
    if (FView)
        FView->stop();
}

// Through the page's own actions, which do nothing where the history has no such page.
void TEmbeddedWB::GoBack()
{
    if (FView)
        FView->triggerPageAction(QWebEnginePage::Back);
}

void TEmbeddedWB::GoForward()
{
    if (FView)
        FView->triggerPageAction(QWebEnginePage::Forward);
}

bool TEmbeddedWB::CanGoBack() const
{
    return FView && FView->history()->canGoBack();
}

bool TEmbeddedWB::CanGoForward() const
{
    return FView && FView->history()->canGoForward();
}

QUrl TEmbeddedWB::Url() const
{
    return FView ? FView->url() : QUrl();
}

void TEmbeddedWB::Refresh()
{
    if (FView)
        FView->reload();
}

void TEmbeddedWB::Navigate(const QString& url)
{
    const QUrl address = PaneAddress(url);
    // Checked before EnsureView, so a refused address does not create a view.
    if (address.isEmpty())
        throw EQuillonError(RefusedPaneAddressText(tr("The page"), url));
    EnsureView()->load(address);
}

void TEmbeddedWB::PageCertificateError(const QWebEngineCertificateError& error)
{
    QWebEngineCertificateError answer = error;
    // The engine marks some errors as beyond the user's choice; these are rejected without a
    // question.
    if (!answer.isOverridable()) {
        answer.rejectCertificate();
        return;
    }
    if (FTrustedCertificates.contains(CertificateKey(answer))) {
        answer.acceptCertificate();
        return;
    }
    // The question is asked once the engine's call has returned; the load waits for the answer.
    answer.defer();
    // With this as the context object, the call is dropped if the widget is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this, answer] { AnswerCertificateError(answer); });
}

void TEmbeddedWB::AnswerCertificateError(QWebEngineCertificateError error)
{
    const QString key = CertificateKey(error);
    // The key is looked up again because several errors for one certificate may be waiting: once
    // the first is accepted, the others pass without a second question. With no question set, the
    // certificate is rejected.
    if (!FTrustedCertificates.contains(key) && FCertificateQuestion &&
        FCertificateQuestion(error.url().host(), error.description())) {
        FTrustedCertificates.insert(key);
        // Kept separately without the fingerprint, because HasCertificateException has only a URL
        // to go by.
        FCertificateExceptions.insert(SiteAndPort(error.url()));
    }
    if (FTrustedCertificates.contains(key))
        error.acceptCertificate();
    else
        error.rejectCertificate();
}

bool TEmbeddedWB::HasCertificateException(const QUrl& url) const
{
    return FCertificateExceptions.contains(SiteAndPort(url));
}

void TEmbeddedWB::RunScript(const QString& script, std::function<void(const QVariant&)> done)
{
    const quint64 call = ++FLastScript;
    auto* timeOut = new QTimer(this);
    timeOut->setSingleShot(true);
    connect(timeOut, &QTimer::timeout, this, [this, call] { Answer(call, QVariant()); });
    FScripts.insert(call, {std::move(done), timeOut});
    // Without a page, or with nothing to ask it, the answer is nothing, given as every answer is.
    QWebEnginePage* page = Page();
    if (!page || script.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, call] { Answer(call, QVariant()); }, Qt::QueuedConnection);
        return;
    }
    timeOut->start(ScriptTimeoutMs);
    // The engine may answer while the page goes, and after the call has been ended: the call number decides
    // whether anyone still waits. The answer is handed on from the event loop, outside the engine's call.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [self = QPointer<TEmbeddedWB>(this), call](const QVariant& result) {
                            if (self && self->FScripts.contains(call))
                                QMetaObject::invokeMethod(
                                    self.data(), [self, call, result] { self->Answer(call, result); },
                                    Qt::QueuedConnection);
                        });
}

void TEmbeddedWB::Answer(quint64 call, const QVariant& result)
{
    const auto waiting = FScripts.find(call);
    if (waiting == FScripts.end())
        return;
    const TScriptCall answered = waiting.value();
    FScripts.erase(waiting);
    answered.TimeOut->deleteLater();
    if (answered.Done)
        answered.Done(result);
}

// The calls are taken off at once, so an answer of the document that goes, even one already on its way,
// finds none of them.
void TEmbeddedWB::AnswerAllWithNothing()
{
    const QHash<quint64, TScriptCall> ended = std::exchange(FScripts, {});
    for (const TScriptCall& call : ended) {
        call.TimeOut->deleteLater();
        if (call.Done)
            QMetaObject::invokeMethod(
                this, [done = call.Done] { done(QVariant()); }, Qt::QueuedConnection);
    }
}

void TEmbeddedWB::EndScripts()
{
    for (const TScriptCall& call : std::as_const(FScripts))
        call.TimeOut->deleteLater();
    FScripts.clear();
}

namespace {

TFormListing ListingFromAnswer(const QVariant& answer, bool withFields)
{
    TFormListing listing;
    listing.IsHtml = answer.typeId() == QMetaType::QString;
    if (!listing.IsHtml)
        return listing;
    const QJsonObject listed = QJsonDocument::fromJson(answer.toString().toUtf8()).object();
    listing.Origin = listed.value(QLatin1String("origin")).toString();
    listing.Url = listed.value(QLatin1String("url")).toString();
    for (const QJsonValue& hints : listed.value(QLatin1String("groups")).toArray())
        listing.Groups.append({hints.toString()});
    for (const QJsonValue& host : listed.value(QLatin1String("frames")).toArray())
        listing.ForeignFrames.append(host.toString());
    const qsizetype partCount = withFields ? FieldParts : LineParts;
    for (const QJsonValue& row : listed.value(QLatin1String("rows")).toArray()) {
        const QJsonArray parts = row.toArray();
        if (parts.size() != partCount)
            break;
        listing.Lines.append(ElementLine(parts[0].toString(), parts[1].toString(), parts[2].toString(),
                                         parts[3].toString(), parts[4].toString(), parts[5].toString()));
        if (withFields)
            listing.Fields.append(FieldFromRow(parts));
    }
    return listing;
}

} // namespace

void TEmbeddedWB::ListElements(TElementText text, bool withFields, bool withLabels, TListed done)
{
    const QJsonArray options{text == TElementText::NameLabelsOnly ? QJsonValue(ElementNameLabel)
                                                                  : QJsonValue(),
                             withFields, withLabels};
    RunScript(FormCall("list", AsJson(options)),
              [withFields, done = std::move(done)](const QVariant& answer) {
                  done(ListingFromAnswer(answer, withFields));
              });
}

void TEmbeddedWB::ListFormElements(TListed done, TElementText text)
{
    ListElements(text, false, false, std::move(done));
}

void TEmbeddedWB::ListFormFields(bool withLabels, TListed done)
{
    ListElements(TElementText::NameLabelsOnly, true, withLabels, std::move(done));
}

void TEmbeddedWB::SetFormFieldValue(const QString& fieldName, const QString& fieldValue,
                                    std::function<void(bool)> done)
{
    SetFormFieldValues({{fieldName, fieldValue}}, [done = std::move(done)](const QList<bool>& results) {
        done(results.value(0, false));
    });
}

void TEmbeddedWB::SetFormFieldValues(const QList<TFieldAssignment>& assignments,
                                     std::function<void(const QList<bool>&)> done)
{
    const qsizetype count = assignments.size();
    const QString script =
        assignments.isEmpty() ? QString() : FormCall("setByName", PairsAsJson(assignments));
    RunScript(script, [count, done = std::move(done)](const QVariant& answer) {
        QList<bool> results(count, false);
        const QString flags = answer.toString();
        for (qsizetype i = 0; i < results.size() && i < flags.size(); ++i)
            results[i] = flags.at(i) == QLatin1Char('1');
        done(results);
    });
}

void TEmbeddedWB::FocusFilledForm(std::function<void(bool)> done)
{
    RunScript(FormCall("focusFilled", "null"), [this, done = std::move(done)](const QVariant& answer) {
        const bool focused = FView && answer.toBool();
        if (focused)
            FView->setFocus(Qt::OtherFocusReason);
        if (done)
            done(focused);
    });
}

void TEmbeddedWB::FillFormFields(const QList<TFieldWrite>& writes, const QString& origin,
                                 std::function<void(int)> done)
{
    const QString script = writes.isEmpty() ? QString() : FormCall("fill", WritesAsJson(writes, origin));
    RunScript(script, [done = std::move(done)](const QVariant& answer) { done(answer.toInt()); });
}
