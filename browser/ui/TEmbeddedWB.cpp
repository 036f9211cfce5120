#include "browser/ui/TEmbeddedWB.h"

#include "browser/UAddresses.h"
#include "store/UErrors.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

namespace {

// Shared by the form scripts. The document and form properties are read through the prototypes' own
// getters: a page element named "forms" or "elements" would otherwise stand in for them.
const char* const FormScriptPrelude = R"JS(
    const getter = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).get;
    const formsOf = getter(Document.prototype, 'forms');
    const elementsOf = getter(HTMLFormElement.prototype, 'elements');
    const contentTypeOf = getter(Document.prototype, 'contentType');
    const tagsOf = Document.prototype.getElementsByTagName;
    const isHtml = () => ['text/html', 'application/xhtml+xml'].includes(contentTypeOf.call(document));
    const text = (v) => (v === undefined || v === null) ? '' : String(v);
    const nameOf = (element) => text(element.name);
)JS";

// Answers null when the document is not HTML, else the JSON text of [name, id, tag, toString, innerText,
// innerHTML] for each form element in form order; a failure ends the listing, keeping what was read.
// One text crosses over to the program far faster than as many values as the page has elements.
// With onlyLabelled set, a value without the text "Name :" in some letter case comes back empty.
const char* const ListFormElementsScript = R"JS(
    const part = (v) => {
        const t = text(v);
        return !onlyLabelled || /name :/i.test(t) ? t : '';
    };
    // innerText needs the page's layout. Its letters all come from the element's text nodes, so when those
    // hold no "name" the label cannot be in it and the layout is not asked for.
    const renderedText = (el) => !onlyLabelled || /name/i.test(text(el.textContent)) ? part(el.innerText) : '';
    if (!isHtml())
        return null;
    const rows = [];
    try {
        const forms = formsOf.call(document);
        for (let f = 0; f < forms.length; ++f) {
            const elements = elementsOf.call(forms[f]);
            for (let e = 0; e < elements.length; ++e) {
                const el = elements[e];
                rows.push([nameOf(el), part(el.id), part(el.tagName), part(el.toString()),
                           renderedText(el), part(el.innerHTML)]);
            }
        }
    } catch (error) {
    }
    return JSON.stringify(rows);
)JS";

// Given [[name, value], ...] answers one flag per pair, "1" or "0" in one text: whether that pass set at
// least one element.
// Each pass walks the form elements in form order and sets the value of those bearing exactly the name;
// a failure ends that pass only. Setting values renames nothing, so the names are read once: a failure
// while reading them ends every pass at that element, as it would have ended each one.
const char* const SetFormFieldValuesScript = R"JS(
    const results = pairs.map(() => '0');
    if (!isHtml() || tagsOf.call(document, 'FORM').length === 0)
        return results.join('');
    const elements = [];
    const byName = new Map();
    try {
        const forms = formsOf.call(document);
        for (let f = 0; f < forms.length; ++f) {
            const inForm = elementsOf.call(forms[f]);
            for (let e = 0; e < inForm.length; ++e) {
                const el = inForm[e];
                const name = nameOf(el);
                if (!byName.has(name))
                    byName.set(name, []);
                byName.get(name).push(elements.length);
                elements.push(el);
            }
        }
    } catch (error) {
    }
    for (let p = 0; p < pairs.length; ++p) {
        const [name, value] = pairs[p];
        try {
            for (const index of byName.get(name) || []) {
                elements[index].value = value;
                results[p] = '1';
            }
        } catch (error) {
        }
    }
    return results.join('');
)JS";

QString FormScript(const char* body, const QString& argumentName = {}, const QByteArray& argumentJson = {})
{
    QString script = QStringLiteral("(function (") + argumentName + QStringLiteral(") {\n'use strict';\n") +
                     QLatin1String(FormScriptPrelude) + QLatin1String(body) + QStringLiteral("\n})(");
    script += QString::fromUtf8(argumentJson);
    script += QStringLiteral(")");
    return script;
}

QByteArray PairsAsJson(const QList<TFieldAssignment>& assignments)
{
    QJsonArray pairs;
    for (const TFieldAssignment& a : assignments)
        pairs.append(QJsonArray{a.FieldName, a.Value});
    return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
}

// The page's console is not printed anywhere: a page may log what was filled in, and the engine's own
// warnings quote field values (a password put into a number field, say).
class TPanePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }
};

// The pane has no tabs or windows of its own: a link or script asking for a new window opens its page
// in the pane.
class TSinglePaneView : public QWebEngineView
{
public:
    explicit TSinglePaneView(QWidget* parent) : QWebEngineView(parent) { setPage(new TPanePage(this)); }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return this; }
};

} // namespace

TEmbeddedWB::TEmbeddedWB(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TEmbeddedWB::~TEmbeddedWB() = default;

QWebEngineView* TEmbeddedWB::EnsureView()
{
    if (!FView) {
        FView = new TSinglePaneView(this);
        FView->setObjectName(objectName() + QStringLiteral("View"));
        layout()->addWidget(FView);
        connect(FView, &QWebEngineView::loadProgress, this,
                [this](int progress) { emit ProgressChange(progress, 100); });
        connect(FView, &QWebEngineView::loadFinished, this, &TEmbeddedWB::DocumentComplete);
        connect(FView->page(), &QWebEnginePage::certificateError, this, &TEmbeddedWB::PageCertificateError);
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

void TEmbeddedWB::GoBack()
{
    if (!FView || !FView->history()->canGoBack())
        throw EQuillonError(QStringLiteral("There is no earlier page."));
    FView->back();
}

void TEmbeddedWB::GoForward()
{
    if (!FView || !FView->history()->canGoForward())
        throw EQuillonError(QStringLiteral("There is no later page."));
    FView->forward();
}

void TEmbeddedWB::Refresh()
{
    if (FView)
        FView->reload();
}

void TEmbeddedWB::Navigate(const QString& url)
{
    const QUrl address = PaneAddress(url);
    if (address.isEmpty())
        throw EQuillonError(RefusedPaneAddressText(QStringLiteral("The page"), url));
    EnsureView()->load(address);
}

void TEmbeddedWB::PageCertificateError(const QWebEngineCertificateError& error)
{
    QWebEngineCertificateError answer = error;
    if (!answer.isOverridable()) {
        answer.rejectCertificate();
        return;
    }
    if (FTrustedHosts.contains(answer.url().host())) {
        answer.acceptCertificate();
        return;
    }
    // The question is asked once the engine's call has returned; the load waits for the answer.
    answer.defer();
    QTimer::singleShot(0, this, [this, answer] { AnswerCertificateError(answer); });
}

void TEmbeddedWB::AnswerCertificateError(QWebEngineCertificateError error)
{
    const QString host = error.url().host();
    if (!FTrustedHosts.contains(host) && FCertificateQuestion &&
        FCertificateQuestion(host, error.description()))
        FTrustedHosts.insert(host);
    if (FTrustedHosts.contains(host))
        error.acceptCertificate();
    else
        error.rejectCertificate();
}

QVariant TEmbeddedWB::RunScript(const QString& script)
{
    QWebEnginePage* page = Page();
    if (!page)
        return {};
    // The answer may come after this call has given up; it then lands in state nobody waits for.
    struct TAnswer
    {
        QVariant Result;
        bool Arrived = false;
        QPointer<QEventLoop> Waiting;
    };
    auto answer = std::make_shared<TAnswer>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& result) {
        answer->Result = result;
        answer->Arrived = true;
        if (answer->Waiting)
            answer->Waiting->quit();
    });
    if (!answer->Arrived) {
        QEventLoop loop;
        answer->Waiting = &loop;
        QTimer::singleShot(ScriptTimeoutMs, &loop, &QEventLoop::quit);
        connect(page, &QWebEnginePage::loadStarted, &loop, &QEventLoop::quit);
        connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return answer->Arrived ? answer->Result : QVariant();
}

void TEmbeddedWB::ListFormElements(QStringList& list, TElementText text)
{
    const QVariant answer = RunScript(FormScript(ListFormElementsScript, QStringLiteral("onlyLabelled"),
                                                 text == TElementText::NameLabelsOnly ? "true" : "false"));
    if (answer.typeId() != QMetaType::QString)
        return;
    const QJsonArray rows = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    list.clear();
    for (const QJsonValue& row : rows) {
        const QJsonArray parts = row.toArray();
        if (parts.size() != 6)
            break;
        list.append(ElementLine(parts[0].toString(), parts[1].toString(), parts[2].toString(),
                                parts[3].toString(), parts[4].toString(), parts[5].toString()));
    }
}

bool TEmbeddedWB::SetFormFieldValue(const QString& fieldName, const QString& fieldValue)
{
    return SetFormFieldValues({{fieldName, fieldValue}}).value(0, false);
}

QList<bool> TEmbeddedWB::SetFormFieldValues(const QList<TFieldAssignment>& assignments)
{
    QList<bool> results(assignments.size(), false);
    if (assignments.isEmpty())
        return results;
    const QVariant answer =
        RunScript(FormScript(SetFormFieldValuesScript, QStringLiteral("pairs"), PairsAsJson(assignments)));
    const QString flags = answer.toString();
    for (qsizetype i = 0; i < results.size() && i < flags.size(); ++i)
        results[i] = flags.at(i) == QLatin1Char('1');
    return results;
}
