#pragma once

#include "browser/ui/TEmbeddedWB.h"

#include <QTest>
#include <memory>
#include <optional>

// The form operations of TEmbeddedWB answer later, from the event loop. A test that only wants the answer
// waits for it here; the window goes on meanwhile. No answer within the pane's own time-out and a little
// more is reported and taken as the operation's "nothing".
template <typename TAnswer, typename TAsk> TAnswer AwaitPageAnswer(TAsk ask)
{
    auto answer = std::make_shared<std::optional<TAnswer>>();
    ask([answer](const TAnswer& value) { *answer = value; });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, TEmbeddedWB::ScriptTimeoutMs + 5000)) {
        qWarning("the page's answer did not come");
        return TAnswer{};
    }
    return **answer;
}

inline TFormListing ListedElements(TEmbeddedWB& browser,
                                   TEmbeddedWB::TElementText text = TEmbeddedWB::TElementText::Whole)
{
    return AwaitPageAnswer<TFormListing>([&](auto done) { browser.ListFormElements(done, text); });
}

// The element lines, or the lines given when the page holds no HTML document.
inline QStringList ListedLines(TEmbeddedWB& browser, const QStringList& otherwise = {},
                               TEmbeddedWB::TElementText text = TEmbeddedWB::TElementText::Whole)
{
    const TFormListing listing = ListedElements(browser, text);
    return listing.IsHtml ? listing.Lines : otherwise;
}

inline TFormListing ListedFields(TEmbeddedWB& browser, bool withLabels)
{
    return AwaitPageAnswer<TFormListing>([&](auto done) { browser.ListFormFields(withLabels, done); });
}

inline bool SetPageField(TEmbeddedWB& browser, const QString& name, const QString& value)
{
    return AwaitPageAnswer<bool>([&](auto done) { browser.SetFormFieldValue(name, value, done); });
}

inline QList<bool> SetPageFields(TEmbeddedWB& browser, const QList<TFieldAssignment>& assignments)
{
    return AwaitPageAnswer<QList<bool>>([&](auto done) { browser.SetFormFieldValues(assignments, done); });
}

inline int FillPageFields(TEmbeddedWB& browser, const QList<TFieldWrite>& writes, const QString& origin)
{
    return AwaitPageAnswer<int>([&](auto done) { browser.FillFormFields(writes, origin, done); });
}
