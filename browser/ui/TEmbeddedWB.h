#pragma once

#include "browser/UFormFill.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QWebEnginePage;
class QWebEngineView;

// The embedded browser of the main window. The web engine starts with the first page opened, so the
// window opens without paying for it; until then the browser is empty.
//
// The form operations run script in the page (in a world of their own, out of reach of the page's
// scripts) and wait for the answer, so callers stay synchronous. Values go into the page as JSON data.
class TEmbeddedWB : public QWidget
{
    Q_OBJECT

public:
    explicit TEmbeddedWB(QWidget* parent = nullptr);
    ~TEmbeddedWB() override;

    // A load has started and not finished.
    bool Busy() const;
    void Stop();
    // Both throw EQuillonError when there is no such page.
    void GoBack();
    void GoForward();
    void Refresh();
    void Navigate(const QString& url);

    // How much of each element's text the listing carries. NameLabelsOnly leaves out every value that
    // holds no "Name :" label in any letter case: the names read from the lines stay the same, and a
    // large page crosses over to the program much faster.
    enum class TElementText
    {
        Whole,
        NameLabelsOnly
    };

    // Lists every element of every form of the top-level document, one line each (see ElementLine). Leaves
    // the list untouched when no HTML document is loaded; a failure part-way keeps the lines read so far.
    void ListFormElements(QStringList& list, TElementText text = TElementText::Whole);
    // Sets the value of every form element named exactly fieldName; true when at least one was set.
    bool SetFormFieldValue(const QString& fieldName, const QString& fieldValue);
    // SetFormFieldValue for each assignment in order, all in one trip to the page; one result each.
    QList<bool> SetFormFieldValues(const QList<TFieldAssignment>& assignments);

    // The engine's view and page, or null while nothing has been opened.
    QWebEngineView* View() const { return FView; }
    QWebEnginePage* Page() const;

    // How long a script answer is awaited before the operation counts as failed.
    static constexpr int ScriptTimeoutMs = 10000;

signals:
    void ProgressChange(int progress, int progressMax);
    void DocumentComplete(bool ok);

private:
    QWebEngineView* EnsureView();
    // Runs script in the page's own world and waits for its result; an invalid value when there is no
    // page, the page goes away or starts another load meanwhile, or no answer comes in time.
    QVariant RunScript(const QString& script);

    QWebEngineView* FView = nullptr;
};
