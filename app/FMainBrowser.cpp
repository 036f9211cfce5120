#include "app/FMain.h"

#include "browser/UAddresses.h"
#include "browser/UFormFill.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/USettings.h"
#include "store/UUtils.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Hands every key pressed in the directory list to lvwItemsKeyDown; the key then goes on as usual.
class TKeyDownFilter : public QObject
{
public:
    TKeyDownFilter(TfrmMain* form, QObject* parent) : QObject(parent), FForm(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            int key = keyEvent->key();
            FForm->lvwItemsKeyDown(key, keyEvent->modifiers());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmMain* FForm;
};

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

} // namespace

void TfrmMain::WireBrowserPane()
{
    connect(btnHome, &QToolButton::clicked, this, &TfrmMain::btnHomeClick);
    connect(btnBack, &QToolButton::clicked, this, &TfrmMain::btnBackClick);
    connect(btnFoward, &QToolButton::clicked, this, &TfrmMain::btnFowardClick);
    connect(btnStop, &QToolButton::clicked, this, &TfrmMain::btnStopClick);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmMain::btnRefreshClick);
    connect(btnFill, &QToolButton::clicked, this, &TfrmMain::btnFillClick);
    connect(btnGoDirectory, &QPushButton::clicked, this, &TfrmMain::btnGoDirectoryClick);
    connect(lvwItems, &QTreeWidget::itemDoubleClicked, this, &TfrmMain::lvwItemsDblClick);
    lvwItems->installEventFilter(new TKeyDownFilter(this, lvwItems));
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

void TfrmMain::OpenSelectedDirectory()
{
    const QList<QTreeWidgetItem*> selected = lvwItems->selectedItems();
    if (selected.isEmpty())
        return;
    // The address comes from the row itself, so sorting the list cannot mix rows and addresses up.
    const QTreeWidgetItem* row = selected.first();
    OpenInPane(*this, row->text(DirectoryUrlColumn),
               QStringLiteral("The directory \"%1\"").arg(row->text(0)));
}

void TfrmMain::lvwItemsDblClick()
{
    OpenSelectedDirectory();
}

void TfrmMain::lvwItemsKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        OpenSelectedDirectory();
}

void TfrmMain::btnGoDirectoryClick()
{
    OpenSelectedDirectory();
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
    const QString projectName = cbxProjects->currentText();
    if (projectName.isEmpty())
        return;
    const int index = Projects.IndexOf(UpperAscii(projectName));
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
