#include "app/FMain.h"

#include "browser/UAddresses.h"
#include "browser/UFormFill.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/USettings.h"
#include "store/UUtils.h"
#include "store/ui/TDirectoryPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWebEnginePage>

namespace {

// The toolbar's navigation commands never report a failure: no earlier page, no later page, a refused
// stop or reload are all simply nothing happening.
template <typename TCommand> void Quietly(TCommand command)
{
    try {
        command();
    } catch (...) {
    }
}

// Opens owner's address in the pane, or says why not; owner starts the sentence ("The directory ...").
void OpenInPane(TfrmMain& form, const QString& address, const QString& owner)
{
    if (PaneAddress(address).isEmpty()) {
        form.msgMain->Show(RefusedPaneAddressText(owner, address), TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    form.EmbeddedWB1->Navigate(address);
}

// The engine's reasons end in a full stop, which the parentheses do without.
QString CertificateQuestion(const QString& host, QString reason)
{
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral("The certificate of %1 is not valid (%2). Open the page anyway?").arg(host, reason);
}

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
    connect(btnHome, &QToolButton::clicked, this, &TfrmMain::btnHomeClick);
    connect(btnBack, &QToolButton::clicked, this, &TfrmMain::btnBackClick);
    connect(btnFoward, &QToolButton::clicked, this, &TfrmMain::btnFowardClick);
    connect(btnStop, &QToolButton::clicked, this, &TfrmMain::btnStopClick);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmMain::btnRefreshClick);
    connect(btnFill, &QToolButton::clicked, this, &TfrmMain::btnFillClick);
    connect(EmbeddedWB1, &TEmbeddedWB::FormSubmitted, this, &TfrmMain::EmbeddedWB1FormSubmitted);
    connect(EmbeddedWB1, &TEmbeddedWB::ProgressChange, this, &TfrmMain::EmbeddedWB1ProgressChange);
    EmbeddedWB1->SetCertificateQuestion([this](const QString& host, const QString& reason) {
        return msgMain->Show(CertificateQuestion(host, reason), TMsgKind::Confirmation,
                             TMsgButtons::OkCancel) == mrOk;
    });
}

void TfrmMain::StopIfBusy()
{
    if (EmbeddedWB1->Busy())
        EmbeddedWB1->Stop();
}

void TfrmMain::btnHomeClick()
{
    Quietly([this] { StopIfBusy(); });
    OpenInPane(*this, ProgramSettings().BrowserHomeURL, QStringLiteral("The Home setting (BrowserHomeURL)"));
}

void TfrmMain::btnBackClick()
{
    Quietly([this] {
        StopIfBusy();
        EmbeddedWB1->GoBack();
    });
}

void TfrmMain::btnFowardClick()
{
    Quietly([this] {
        StopIfBusy();
        EmbeddedWB1->GoForward();
    });
}

void TfrmMain::btnStopClick()
{
    Quietly([this] { StopIfBusy(); });
}

void TfrmMain::btnRefreshClick()
{
    Quietly([this] {
        StopIfBusy();
        EmbeddedWB1->Refresh();
    });
}

void TfrmMain::OpenDirectoryInPane(const TSubmissionDirectory& directory)
{
    OpenInPane(*this, directory.URL, tr("The directory \"%1\"").arg(directory.Title));
    if (!PaneAddress(directory.URL).isEmpty())
        FPageDirectory = directory;
}

void TfrmMain::EmbeddedWB1FormSubmitted(const QUrl&)
{
    // Recorded only while the pane still shows the directory's own site: a form sent after the user went
    // somewhere else is not a submission to the directory.
    const QWebEnginePage* page = EmbeddedWB1->Page();
    if (!FPageDirectory || !page || !SameSite(page->url(), PaneAddress(FPageDirectory->URL)))
        return;
    DirectoryPanel->RecordSubmitted(*FPageDirectory);
}

void TfrmMain::EmbeddedWB1ProgressChange(int progress, int progressMax)
{
    MainGauge->setValue(progress);
    MainGauge->setMaximum(progressMax);
}

void TfrmMain::btnFillClick()
{
    FillPageForm();
}

void TfrmMain::FillPageForm()
{
    const int index = DirectoryPanel->SelectedProject();
    if (index < 0)
        return;
    const TFillValues values = TFillValues::FromProject(Projects.Record(index));

    const bool byHints = ProgramSettings().FillByHints;
    QStringList elements;
    QList<TFormField> fields;
    EmbeddedWB1->ListFormFields(elements, fields, byHints);
    const QList<TFieldWrite> plan = PlanFormFill(ExtractFieldCandidates(elements), fields, values, byHints);
    MainStatusPanel->setText(FillReport(EmbeddedWB1->FillFormFields(plan)));
}
