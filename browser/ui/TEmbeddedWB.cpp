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
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <memory>

namespace {

// The form operations run in every document as QuillonForms.list(options), .setByName(pairs) and
// .fill(writes), defined once when the document is made (see InstallFormLibrary), in a script world of the
// program's own, out of reach of the page's scripts. The parts below are its text, in order.
//
// The document and form properties are read through the prototypes' own getters: a page element named
// "forms" or "elements" would otherwise stand in for them.
const char* const FormLibraryPrelude = R"JS(
(function (nameRules) {
'use strict';
    const descriptor = (proto, name) => Object.getOwnPropertyDescriptor(proto, name);
    const getter = (proto, name) => descriptor(proto, name).get;
    const formsOf = getter(Document.prototype, 'forms');
    const elementsOf = getter(HTMLFormElement.prototype, 'elements');
    const contentTypeOf = getter(Document.prototype, 'contentType');
    const tagsOf = Document.prototype.getElementsByTagName;
    const isHtml = () => ['text/html', 'application/xhtml+xml'].includes(contentTypeOf.call(document));
    const text = (v) => (v === undefined || v === null) ? '' : String(v);
    const nameOf = (element) => text(element.name);

    // What the fill may change: 'text' for boxes that take text, 'list' for list boxes, '' for the rest
    // (hidden fields, buttons, file boxes, check boxes, radio buttons, disabled or read-only fields).
    const TextTypes = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);
    const inputTypeOf = getter(HTMLInputElement.prototype, 'type');
    const kindOf = (el) => {
        if (el.matches(':disabled'))
            return '';
        if (el instanceof HTMLInputElement)
            return !el.readOnly && TextTypes.has(inputTypeOf.call(el)) ? 'text' : '';
        if (el instanceof HTMLTextAreaElement)
            return el.readOnly ? '' : 'text';
        return el instanceof HTMLSelectElement ? 'list' : '';
    };

    // Values go in through the prototypes' own setters, whatever the page has defined on its elements or
    // prototypes, and the page hears of each as of a person's typing.
    const inputValue = descriptor(HTMLInputElement.prototype, 'value');
    const textAreaValue = descriptor(HTMLTextAreaElement.prototype, 'value');
    const optionsOf = getter(HTMLSelectElement.prototype, 'options');
    const selectedIndex = descriptor(HTMLSelectElement.prototype, 'selectedIndex');
    const optionValueOf = getter(HTMLOptionElement.prototype, 'value');
    const optionTextOf = getter(HTMLOptionElement.prototype, 'text');
    const sameText = (a, b) => a.trim().toLowerCase() === b.trim().toLowerCase();
    const optionIndexFor = (select, value) => {
        const options = optionsOf.call(select);
        for (let i = 0; i < options.length; ++i)
            if (sameText(optionValueOf.call(options[i]), value) ||
                sameText(optionTextOf.call(options[i]), value))
                return i;
        return -1;
    };
    const tell = (el) => {
        el.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
        el.dispatchEvent(new Event('change', {bubbles: true}));
    };
    // True when the element took the value. A list box takes only one of its own options; a box that
    // refuses the text (a number box given letters) gets its old value back.
    const writeField = (el, value) => {
        const kind = kindOf(el);
        if (kind === 'list') {
            const index = optionIndexFor(el, value);
            if (index < 0)
                return false;
            selectedIndex.set.call(el, index);
        } else if (kind === 'text' && el instanceof HTMLTextAreaElement) {
            textAreaValue.set.call(el, value);
        } else if (kind === 'text') {
            const before = inputValue.get.call(el);
            inputValue.set.call(el, value);
            if (value !== '' && inputValue.get.call(el) === '') {
                inputValue.set.call(el, before);
                return false;
            }
        } else {
            return false;
        }
        tell(el);
        return true;
    };

    // Every element of every form of the document in form order; a failure ends the list there.
    const formElements = () => {
        const elements = [];
        try {
            const forms = formsOf.call(document);
            for (let f = 0; f < forms.length; ++f) {
                const inForm = elementsOf.call(forms[f]);
                for (let e = 0; e < inForm.length; ++e)
                    elements.push(inForm[e]);
            }
        } catch (error) {
        }
        return elements;
    };
)JS";

// The texts that label a form element, most telling first: labels pointing at it, a label around it,
// aria-label and aria-labelledby, its placeholder, and the text standing right before it (in its parent,
// or in the table cell before its own).
const char* const FieldLabelsScript = R"JS(
    const Controls = 'input, select, textarea, button';
    const LongestText = 200;
    const Inline = new Set(['A', 'ABBR', 'B', 'BIG', 'CODE', 'EM', 'FONT', 'I', 'LABEL', 'NOBR', 'SMALL',
                            'SPAN', 'STRONG', 'SUB', 'SUP', 'U']);
    const squeeze = (t) => t.replace(/\s+/g, ' ').trim().slice(0, LongestText);
    // The element's text without that of the controls inside it (a list box's options).
    const plainText = (node) => {
        let out = '';
        const walk = (parent) => {
            for (let c = parent.firstChild; c && out.length < 4 * LongestText; c = c.nextSibling) {
                if (c.nodeType === Node.TEXT_NODE)
                    out += c.data;
                else if (c.nodeType === Node.ELEMENT_NODE && !c.matches(Controls + ', option, script, style'))
                    walk(c);
            }
        };
        walk(node);
        return squeeze(out);
    };
    const holdsControl = (node, field) =>
        node.matches(Controls) || node.querySelector(Controls) !== null ||
        (node instanceof HTMLLabelElement && node.control !== null && node.control !== field);
    const textBefore = (field) => {
        let before = '';
        for (let node = field.previousSibling; node && before.length < LongestText;
             node = node.previousSibling) {
            if (node.nodeType === Node.TEXT_NODE) {
                before = node.data + before;
                continue;
            }
            if (node.nodeType !== Node.ELEMENT_NODE)
                continue;
            if (node.matches('br, hr')) {
                if (before.trim())
                    break;
                continue;
            }
            if (holdsControl(node, field))
                break;
            if (Inline.has(node.tagName.toUpperCase())) {
                before = plainText(node) + ' ' + before;
                continue;
            }
            if (!before.trim())
                before = plainText(node);
            break;
        }
        before = squeeze(before);
        const cell = field.parentNode;
        if (!before && cell instanceof HTMLTableCellElement) {
            const previous = cell.previousElementSibling;
            if (previous instanceof HTMLTableCellElement && !holdsControl(previous, field))
                before = plainText(previous);
        }
        return before;
    };
    // Each label element under the control it labels, found once: asking each field for its labels
    // searches the whole document every time.
    let labelsByControl = null;
    const labelElementsOf = (field) => {
        if (!labelsByControl) {
            labelsByControl = new Map();
            for (const label of tagsOf.call(document, 'LABEL')) {
                const control = label.control;
                if (control)
                    labelsByControl.set(control, (labelsByControl.get(control) || []).concat(label));
            }
        }
        return labelsByControl.get(field) || [];
    };
    const labelsOf = (field) => {
        const texts = [];
        const labels = labelElementsOf(field);
        for (const label of labels)
            if (!label.contains(field))
                texts.push(plainText(label));
        for (const label of labels)
            if (label.contains(field))
                texts.push(plainText(label));
        texts.push(squeeze(text(field.getAttribute('aria-label'))));
        for (const id of text(field.getAttribute('aria-labelledby')).split(/\s+/)) {
            const labelling = id ? document.getElementById(id) : null;
            if (labelling)
                texts.push(plainText(labelling));
        }
        if (!(field instanceof HTMLSelectElement))
            texts.push(squeeze(text(field.placeholder)));
        texts.push(textBefore(field));
        return texts.filter((t) => t !== '');
    };
    // Whether a name rule decides the field by its name, as the program will find: then its labels are
    // not needed. A name the program cannot read back as itself (see ExtractFieldCandidates) decides
    // nothing.
    const lowerAscii = (t) => t.replace(/[A-Z]/g, (c) => c.toLowerCase());
    const holdsAll = (t, fragments) => fragments.every((f) => t.includes(f));
    const holdsAny = (t, fragments) => fragments.some((f) => t.includes(f));
    const anyOf = (texts) => new RegExp(texts.map((t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|'));
    // No row holds without the first of its fragments, so one expression passes over most names at once.
    const someFirstFragment = anyOf(nameRules.rows.map(([all]) => all[0]));
    const phrasesWhere = (whole) =>
        nameRules.phrases.filter(([isWhole]) => isWhole === whole).flatMap(([, phrases]) => phrases);
    const somePhrase = anyOf(phrasesWhere(false));
    const wholePhrases = new Set(phrasesWhere(true));
    const decidedByName = (name) => {
        if (!name || /^[\x00-\x20]|[\x00-\x20]$|;|TagName :/.test(name))
            return false;
        const lowered = lowerAscii(name);
        const rowHolds = ([all, any, none]) =>
            holdsAll(lowered, all) && (!any.length || holdsAny(lowered, any)) && !holdsAny(lowered, none);
        if (someFirstFragment.test(lowered) && nameRules.rows.some(rowHolds))
            return true;
        const folded = lowered.replace(/[^a-z0-9]/g, '');
        return wholePhrases.has(folded) || somePhrase.test(folded);
    };
)JS";

// Answers null when the document is not HTML, else the JSON text of [name, id, tag, toString, innerText,
// innerHTML] for each form element in form order; a failure ends the listing, keeping what was read.
// One text crosses over to the program far faster than as many values as the page has elements.
// With onlyLabelled set, a value without the text "Name :" in some letter case comes back empty.
// With withFields set, each row also holds the element's kind (see kindOf) and autocomplete attribute
// and, with withLabels set too, the texts that label it when no name rule (nameRules, see
// NameRulesAsJson) decides it by its name.
const char* const ListFormElementsScript = R"JS(
const listFormElements = ([onlyLabelled, withFields, withLabels]) => {
    const part = (v) => {
        const t = text(v);
        return !onlyLabelled || /name :/i.test(t) ? t : '';
    };
    // innerText needs the page's layout. Its letters all come from the element's text nodes, so when those
    // hold no "name" the label cannot be in it and the layout is not asked for.
    const renderedText = (el) =>
        !onlyLabelled || /name/i.test(text(el.textContent)) ? part(el.innerText) : '';
    // A search box (the page's own search, beside the form to fill) is known by its name alone.
    const searchAreas = Array.from(document.querySelectorAll('[role=search]'));
    const isSearchBox = (el) => (el instanceof HTMLInputElement && inputTypeOf.call(el) === 'search') ||
                                searchAreas.some((area) => area.contains(el));
    const fieldParts = (el) => {
        const kind = kindOf(el);
        if (!kind || isSearchBox(el))
            return [kind, '', []];
        let labels = [];
        try {
            labels = withLabels && !decidedByName(nameOf(el)) ? labelsOf(el) : [];
        } catch (error) {
        }
        return [kind, text(el.getAttribute('autocomplete')), labels];
    };
    if (!isHtml())
        return null;
    const rows = [];
    try {
        const forms = formsOf.call(document);
        for (let f = 0; f < forms.length; ++f) {
            const elements = elementsOf.call(forms[f]);
            for (let e = 0; e < elements.length; ++e) {
                const el = elements[e];
                const row = [nameOf(el), part(el.id), part(el.tagName), part(el.toString()), renderedText(el),
                             part(el.innerHTML)];
                rows.push(withFields ? row.concat(fieldParts(el)) : row);
            }
        }
    } catch (error) {
    }
    return JSON.stringify(rows);
};
)JS";

// Given [[name, value], ...] answers one flag per pair, "1" or "0" in one text: whether that pass set at
// least one element.
// Each pass walks the form elements in form order and writes the value into those bearing exactly the
// name (see writeField); a failure ends that pass only. Writing values renames nothing, so the names are
// read once: a failure while reading them ends every pass at that element, as it would have ended each one.
const char* const SetFormFieldValuesScript = R"JS(
const setFormFieldValues = (pairs) => {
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
            for (const index of byName.get(name) || [])
                if (writeField(elements[index], value))
                    results[p] = '1';
        } catch (error) {
        }
    }
    return results.join('');
};
)JS";

// Given [[index, name, value], ...], the index counting the elements of every form in form order, writes
// each value into the element at its index when that element still bears the name; answers how many
// elements took a value.
const char* const FillFormFieldsScript = R"JS(
const fillFormFields = (writes) => {
    if (!isHtml())
        return 0;
    const elements = formElements();
    const filled = new Set();
    for (const [index, name, value] of writes) {
        const el = elements[index];
        try {
            if (el && nameOf(el) === name && writeField(el, value))
                filled.add(index);
        } catch (error) {
        }
    }
    return filled.size;
};

Object.defineProperty(window, 'QuillonForms', {
    value: Object.freeze({list: listFormElements, setByName: setFormFieldValues, fill: fillFormFields})
});
})
)JS";

// The library's text with the name rules it carries.
QString FormLibrary()
{
    return QLatin1String(FormLibraryPrelude) + QLatin1String(FieldLabelsScript) +
           QLatin1String(ListFormElementsScript) + QLatin1String(SetFormFieldValuesScript) +
           QLatin1String(FillFormFieldsScript) + QStringLiteral("(") + QString::fromUtf8(NameRulesAsJson()) +
           QStringLiteral(");");
}

void InstallFormLibrary(QWebEnginePage* page)
{
    QWebEngineScript library;
    library.setName(QStringLiteral("QuillonForms"));
    library.setWorldId(QWebEngineScript::ApplicationWorld);
    library.setInjectionPoint(QWebEngineScript::DocumentCreation);
    library.setRunsOnSubFrames(false);
    library.setSourceCode(FormLibrary());
    page->scripts().insert(library);
}

// A call of one form operation; null from a document without the library, which has no forms to offer.
QString FormCall(const char* operation, const QByteArray& argumentJson)
{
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

QByteArray WritesAsJson(const QList<TFieldWrite>& writes)
{
    QJsonArray rows;
    for (const TFieldWrite& w : writes)
        rows.append(QJsonArray{w.Element, w.Name, w.Value});
    return AsJson(rows);
}

TFieldKind KindFromPage(const QString& kind)
{
    if (kind == QLatin1String("text"))
        return TFieldKind::Text;
    if (kind == QLatin1String("list"))
        return TFieldKind::List;
    return TFieldKind::Other;
}

TFormField FieldFromRow(const QJsonArray& parts)
{
    TFormField field;
    field.Name = parts[0].toString();
    field.Kind = KindFromPage(parts[6].toString());
    field.Autocomplete = parts[7].toString();
    for (const QJsonValue& label : parts[8].toArray())
        field.Labels.append(label.toString());
    return field;
}

// The page's console is not printed anywhere: a page may log what was filled in, and the engine's own
// warnings quote field values (a password put into a number field, say).
class TPanePage : public QWebEnginePage
{
public:
    TPanePage(QObject* parent, std::function<void(const QUrl&)> formSubmitted)
        : QWebEnginePage(parent), FFormSubmitted(std::move(formSubmitted))
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeFormSubmitted && isMainFrame)
            FFormSubmitted(url);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::function<void(const QUrl&)> FFormSubmitted;
};

// The pane has no tabs or windows of its own: a link or script asking for a new window opens its page
// in the pane.
class TSinglePaneView : public QWebEngineView
{
public:
    TSinglePaneView(QWidget* parent, std::function<void(const QUrl&)> formSubmitted) : QWebEngineView(parent)
    {
        setPage(new TPanePage(this, std::move(formSubmitted)));
    }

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
        FView = new TSinglePaneView(this, [this](const QUrl& url) { emit FormSubmitted(url); });
        FView->setObjectName(objectName() + QStringLiteral("View"));
        InstallFormLibrary(FView->page());
        layout()->addWidget(FView);
        connect(FView, &QWebEngineView::loadProgress, this,
                [this](int progress) { emit ProgressChange(progress, 100); });
        connect(FView, &QWebEngineView::loadFinished, this, &TEmbeddedWB::DocumentComplete);
        connect(FView, &QWebEngineView::urlChanged, this, &TEmbeddedWB::UrlChanged);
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
        throw EQuillonError(tr("There is no earlier page."));
    FView->back();
}

void TEmbeddedWB::GoForward()
{
    if (!FView || !FView->history()->canGoForward())
        throw EQuillonError(tr("There is no later page."));
    FView->forward();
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
    if (address.isEmpty())
        throw EQuillonError(RefusedPaneAddressText(tr("The page"), url));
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

QJsonArray TEmbeddedWB::ListRows(TElementText text, bool withFields, bool withLabels, bool& isHtml)
{
    const QJsonArray options{text == TElementText::NameLabelsOnly, withFields, withLabels};
    const QVariant answer = RunScript(FormCall("list", AsJson(options)));
    isHtml = answer.typeId() == QMetaType::QString;
    return isHtml ? QJsonDocument::fromJson(answer.toString().toUtf8()).array() : QJsonArray();
}

void TEmbeddedWB::ListFormElements(QStringList& list, TElementText text)
{
    QList<TFormField> unused;
    ListElements(list, unused, text, false, false);
}

void TEmbeddedWB::ListFormFields(QStringList& lines, QList<TFormField>& fields, bool withLabels)
{
    ListElements(lines, fields, TElementText::NameLabelsOnly, true, withLabels);
}

void TEmbeddedWB::ListElements(QStringList& lines, QList<TFormField>& fields, TElementText text,
                               bool withFields, bool withLabels)
{
    bool isHtml = false;
    const QJsonArray rows = ListRows(text, withFields, withLabels, isHtml);
    if (!isHtml)
        return;
    lines.clear();
    fields.clear();
    const qsizetype partCount = withFields ? 9 : 6;
    for (const QJsonValue& row : rows) {
        const QJsonArray parts = row.toArray();
        if (parts.size() != partCount)
            break;
        lines.append(ElementLine(parts[0].toString(), parts[1].toString(), parts[2].toString(),
                                 parts[3].toString(), parts[4].toString(), parts[5].toString()));
        if (withFields)
            fields.append(FieldFromRow(parts));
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
    const QVariant answer = RunScript(FormCall("setByName", PairsAsJson(assignments)));
    const QString flags = answer.toString();
    for (qsizetype i = 0; i < results.size() && i < flags.size(); ++i)
        results[i] = flags.at(i) == QLatin1Char('1');
    return results;
}

int TEmbeddedWB::FillFormFields(const QList<TFieldWrite>& writes)
{
    if (writes.isEmpty())
        return 0;
    const QVariant answer = RunScript(FormCall("fill", WritesAsJson(writes)));
    return answer.toInt();
}
