#include "app/FMain.h"

#include "base/UErrorGuard.h"
#include "browser/UAddresses.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/ui/TDirectoryPanel.h"
#include "ui_FMain.h"
#include "workspace/TWorkspace.h"

#include <QLabel>
#include <QProgressBar>
#include <QWebEnginePage>

namespace {

bool SameSite(const QUrl& a, const QUrl& b)
{
    // Two addresses that both lack a site must not count as the same one, so an empty site never
    // matches.
    const QString site = SiteOf(a);
    return !site.isEmpty() && site == SiteOf(b);
}

} // namespace

void TfrmMain::WireBrowserPane()
{
    connect(FBrowserPane, &TBrowserPane::ProgressChanged, this, [this](int progress, int progressMax) {
        FUi->MainGauge->setValue(progress);
        FUi->MainGauge->setMaximum(progressMax);
    });
    connect(FBrowserPane, &TBrowserPane::StatusTextChanged, FUi->MainStatusPanel, &QLabel::setText);
    connect(FBrowserPane, &TBrowserPane::FillSiteAllowed, this,
            Guarded(*msgMain, [this](const QString& site) {
                if (FPageDirectory && !FWorkspace->Records().AllowFillSite(*FPageDirectory, site))
                    msgMain->Show(FWorkspace->Records().LastError(), TMsgKind::Warning, TMsgButtons::Ok);
            }));
    connect(FBrowserPane->Browser(), &TEmbeddedWB::FilledFormSent, this,
            Guarded(*msgMain, [this](const QUrl& target) { EmbeddedWB1FormSubmitted(target); }));
}

const TDProject* TfrmMain::SelectedProject() const
{
    const int index = DirectoryPanel ? DirectoryPanel->SelectedProject() : -1;
    return index < 0 ? nullptr : &FWorkspace->Projects().Record(index);
}

void TfrmMain::OpenDirectoryInPane(const TSubmissionDirectory& directory)
{
    FBrowserPane->OpenDirectory({directory.Title, directory.URL, FWorkspace->Records().FillSites(directory)});
    if (!PaneAddress(directory.URL).isEmpty())
        FPageDirectory = directory;
}

void TfrmMain::EmbeddedWB1FormSubmitted(const QUrl&)
{
    // The person sent the form Fill wrote into. Recorded only while the pane still shows the directory's own
    // site: a form sent after the user went somewhere else is not a submission to the directory.
    const QWebEnginePage* page = FBrowserPane->Browser()->Page();
    if (!FPageDirectory || !page || !SameSite(page->url(), PaneAddress(FPageDirectory->URL)))
        return;
    const TBrowserPane::TFilledLines lines = FBrowserPane->LastFilledLines();
    DirectoryPanel->RecordSubmitted(*FPageDirectory, {lines.Title, lines.Description, lines.Keywords});
}
