#include "app/FMain.h"

#include "browser/UAddresses.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/UErrorGuard.h"
#include "store/UUtils.h"
#include "store/ui/TDirectoryPanel.h"
#include "ui_FMain.h"

#include <QLabel>
#include <QProgressBar>
#include <QWebEnginePage>

namespace {

// The same site: the host without a leading "www.", in any letter case.
bool SameSite(const QUrl& a, const QUrl& b)
{
    const auto site = [](const QUrl& url) {
        QString host = url.host().toLower();
        if (host.startsWith(QLatin1String("www.")))
            host.remove(0, 4);
        return host;
    };
    return !a.host().isEmpty() && site(a) == site(b);
}

} // namespace

void TfrmMain::WireBrowserPane()
{
    connect(FBrowserPane, &TBrowserPane::ProgressChanged, this, [this](int progress, int progressMax) {
        FUi->MainGauge->setValue(progress);
        FUi->MainGauge->setMaximum(progressMax);
    });
    connect(FBrowserPane, &TBrowserPane::StatusTextChanged, FUi->MainStatusPanel, &QLabel::setText);
    connect(FBrowserPane->Browser(), &TEmbeddedWB::FormSubmitted, this,
            Guarded(*msgMain, [this](const QUrl& target) { EmbeddedWB1FormSubmitted(target); }));
}

const TDProject* TfrmMain::SelectedProject() const
{
    const int index = DirectoryPanel ? DirectoryPanel->SelectedProject() : -1;
    return index < 0 ? nullptr : &Projects.Record(index);
}

void TfrmMain::OpenDirectoryInPane(const TSubmissionDirectory& directory)
{
    FBrowserPane->OpenAddress(directory.URL, tr("The directory \"%1\"").arg(directory.Title));
    if (!PaneAddress(directory.URL).isEmpty())
        FPageDirectory = directory;
}

void TfrmMain::EmbeddedWB1FormSubmitted(const QUrl&)
{
    // Recorded only while the pane still shows the directory's own site: a form sent after the user went
    // somewhere else is not a submission to the directory.
    const QWebEnginePage* page = FBrowserPane->Browser()->Page();
    if (!FPageDirectory || !page || !SameSite(page->url(), PaneAddress(FPageDirectory->URL)))
        return;
    DirectoryPanel->RecordSubmitted(*FPageDirectory);
}
