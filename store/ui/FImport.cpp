#include "store/ui/FImport.h"

#include "base/UErrorGuard.h"
#include "store/UDirectoryCsv.h"
#include "store/UStores.h"

#include "ui_FImport.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QThread>
#include <QTimer>

namespace {

// The preview shows this many rows; the left-out table this many (the saved file holds them all).
constexpr int PreviewRows = 20;
constexpr int ShownLeftOut = 1000;

constexpr int PreviewRefusalColumn = 6;

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text.left(200));
    item->setToolTip(text.left(2000));
    return item;
}

} // namespace

TfrmImport::TfrmImport(TListSource source, const TDDirectories& directories, TMessageDialog& messages,
                       TSaveQuestion askSave, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmImport>()), FSource(std::move(source)),
      FDirectories(directories), FMessages(messages), FAskSave(std::move(askSave))
{
    ui->setupUi(this);
    ui->lblSource->setText(FSource.IsFile()     ? tr("From %1").arg(QDir::toNativeSeparators(FSource.Path))
                           : FSource.TextIsHtml ? tr("From the clipboard: a table copied from a web page")
                                                : tr("From the clipboard"));
    // Text from the clipboard is text already: it has no encoding to choose.
    ui->cbxEncoding->setEnabled(FSource.IsFile());
    for (QTableWidget* table : {ui->tblColumns, ui->tblPreview, ui->tblLeftOut}) {
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
    ui->prgRead->hide();
    ui->btnAdd->hide();
    ui->btnBack->hide();
    ui->pgcImport->setCurrentWidget(ui->tabColumns);

    FSettings = GuessListSettings(FSource);
    FSample = ReadListSample(FSource, FSettings);
    FillColumns();

    connect(ui->cbxFormat, &QComboBox::currentIndexChanged, this, Guarded(FMessages, [this](int format) {
                if (FFilling)
                    return;
                FSettings.Format = TListFormat(format);
                RefreshSample();
            }));
    connect(ui->cbxEncoding, &QComboBox::currentIndexChanged, this, Guarded(FMessages, [this](int encoding) {
                if (FFilling)
                    return;
                FSettings.Encoding = TListEncoding(encoding);
                // The words change, not the columns: the user's choices stay.
                FSample = ReadListSample(FSource, FSettings);
                ShowPreview();
            }));
    connect(ui->chkHeader, &QCheckBox::toggled, this, [this](bool header) {
        if (FFilling)
            return;
        FSettings.Header = header;
        FSettings.Columns = GuessColumnMeanings(FSample.Rows, header);
        FillColumns();
    });
    connect(ui->cbxScores, &QComboBox::currentIndexChanged, this, [this](int target) {
        if (FFilling)
            return;
        FSettings.Scores = TScoreTarget(target);
        ShowPreview();
    });
    connect(ui->btnRead, &QPushButton::clicked, this, Guarded(FMessages, [this] { StartReading(); }));
    connect(ui->btnAdd, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmImport::reject);
    connect(ui->btnBack, &QPushButton::clicked, this, [this] {
        FImport.reset();
        FRead = false;
        ui->pgcImport->setCurrentWidget(ui->tabColumns);
        UpdateButtons();
    });
    connect(ui->btnSaveLeftOut, &QPushButton::clicked, this, Guarded(FMessages, [this] { SaveLeftOut(); }));
    connect(ui->rbAddRepeats, &QRadioButton::toggled, this, [this] { ShowResult(); });

    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(50);
    connect(FProgressTimer, &QTimer::timeout, this, &TfrmImport::ShowProgress);
    UpdateButtons();
}

TfrmImport::~TfrmImport()
{
    if (FReader) {
        FCancel = true;
        FReader->wait();
    }
}

TListImportSettings TfrmImport::Settings() const
{
    return FSettings;
}

bool TfrmImport::Reading() const
{
    return FReader && FReader->isRunning();
}

QComboBox* TfrmImport::ColumnChoice(int column) const
{
    return qobject_cast<QComboBox*>(ui->tblColumns->cellWidget(column, 1));
}

// Columns ----------------------------------------------------------------------------------------------

void TfrmImport::RefreshSample()
{
    FSample = ReadListSample(FSource, FSettings);
    FSettings.Header = GuessHeaderRow(FSample.Rows);
    FSettings.Columns = GuessColumnMeanings(FSample.Rows, FSettings.Header);
    FillColumns();
}

void TfrmImport::FillColumns()
{
    FFilling = true;
    ui->cbxFormat->setCurrentIndex(int(FSettings.Format));
    ui->cbxEncoding->setCurrentIndex(int(FSettings.Encoding));
    ui->chkHeader->setChecked(FSettings.Header);
    ui->cbxScores->setCurrentIndex(int(FSettings.Scores));
    const int columns = int(FSettings.Columns.size());
    ui->tblColumns->setRowCount(columns);
    const QStringList header =
        FSettings.Header && !FSample.Rows.isEmpty() ? FSample.Rows.first().Cells : QStringList();
    const TListRow* first = nullptr;
    for (const TListRow& row : std::as_const(FSample.Rows))
        if (!(FSettings.Header && &row == &FSample.Rows.first()) && !row.Header) {
            first = &row;
            break;
        }
    for (int c = 0; c < columns; ++c) {
        const QString name = header.value(c).isEmpty() ? tr("Column %1").arg(c + 1) : header.value(c);
        ui->tblColumns->setItem(c, 0, Cell(name));
        ui->tblColumns->setItem(c, 2, Cell(first ? first->Cells.value(c) : QString()));
        auto* choice = new QComboBox(ui->tblColumns);
        choice->setObjectName(QStringLiteral("cbxColumn%1").arg(c));
        choice->setAccessibleName(tr("What the column %1 holds").arg(name));
        for (int meaning = 0; meaning < ColumnMeaningCount; ++meaning)
            choice->addItem(ColumnMeaningCaption(TColumnMeaning(meaning)));
        choice->setCurrentIndex(int(FSettings.Columns[c]));
        connect(choice, &QComboBox::currentIndexChanged, this, [this, c] { ColumnChanged(c); });
        ui->tblColumns->setCellWidget(c, 1, choice);
    }
    ui->tblColumns->resizeColumnsToContents();
    FFilling = false;
    ShowPreview();
}

// One column holds a meaning: the column that held it before holds nothing now.
void TfrmImport::ColumnChanged(int column)
{
    if (FFilling)
        return;
    const auto meaning = TColumnMeaning(ColumnChoice(column)->currentIndex());
    FSettings.Columns[column] = meaning;
    FFilling = true;
    if (meaning != TColumnMeaning::Ignored)
        for (int c = 0; c < FSettings.Columns.size(); ++c)
            if (c != column && FSettings.Columns[c] == meaning) {
                FSettings.Columns[c] = TColumnMeaning::Ignored;
                ColumnChoice(c)->setCurrentIndex(int(TColumnMeaning::Ignored));
            }
    FFilling = false;
    ShowPreview();
}

void TfrmImport::ShowPreview()
{
    ui->tblPreview->setRowCount(0);
    const int headerColumns =
        FSettings.Header && !FSample.Rows.isEmpty() ? int(FSample.Rows.first().Cells.size()) : 0;
    int shown = 0;
    for (qsizetype r = FSettings.Header ? 1 : 0; r < FSample.Rows.size() && shown < PreviewRows; ++r) {
        const TListRow& row = FSample.Rows[r];
        if (row.Header)
            continue;
        TListedValues values;
        const QString refusal = ListedDirectory(row, FSettings, headerColumns, values);
        ui->tblPreview->insertRow(shown);
        for (size_t c = 0; c < values.size(); ++c)
            ui->tblPreview->setItem(shown, int(c), Cell(values[c]));
        ui->tblPreview->setItem(shown, PreviewRefusalColumn, Cell(refusal));
        ++shown;
    }
    ui->tblPreview->resizeColumnsToContents();
    const bool addressChosen = FSettings.Columns.contains(TColumnMeaning::Address);
    const bool titleChosen = FSettings.Columns.contains(TColumnMeaning::Title);
    ui->lblReadStatus->setText(!titleChosen ? tr("Choose the column that holds the titles.")
                               : !addressChosen
                                   ? tr("No column holds the addresses: links in the titles are used.")
                                   : QString());
    UpdateButtons();
}

// Reading ----------------------------------------------------------------------------------------------

void TfrmImport::StartReading()
{
    if (Reading() || !FSettings.Columns.contains(TColumnMeaning::Title))
        return;
    FImport = std::make_unique<TListImport>(FDirectories);
    FCancel = false;
    FProgress = 0;
    FTotal = 0;
    FRead = false;
    FReadError.clear();
    TListImport* import = FImport.get();
    FReader.reset(QThread::create([this, import, source = FSource, settings = FSettings] {
        try {
            FRead = import->Read(source, settings, FCancel, FProgress, FTotal);
        } catch (const EQuillonError& error) {
            FReadError = error.Message();
        } catch (const std::exception& error) {
            FReadError = QString::fromLocal8Bit(error.what());
        }
    }));
    FReader->setObjectName(QStringLiteral("ListImportReader"));
    connect(FReader.get(), &QThread::finished, this, &TfrmImport::ReadingEnded);
    ui->prgRead->setValue(0);
    ui->prgRead->show();
    ui->lblReadStatus->setText(tr("Reading the list..."));
    FReader->start();
    FProgressTimer->start();
    UpdateButtons();
}

void TfrmImport::ShowProgress()
{
    const qint64 total = FTotal;
    ui->prgRead->setValue(total > 0 ? int(FProgress * 1000 / total) : 0);
}

void TfrmImport::ReadingEnded()
{
    FProgressTimer->stop();
    FReader->wait();
    FReader.reset();
    ui->prgRead->hide();
    if (!FReadError.isEmpty()) {
        FImport.reset();
        ui->lblReadStatus->clear();
        ReportFailure(FMessages, FReadError);
        UpdateButtons();
        return;
    }
    if (!FRead) {
        FImport.reset();
        ui->lblReadStatus->setText(tr("Reading was cancelled; nothing was added."));
        UpdateButtons();
        return;
    }
    ui->lblReadStatus->clear();
    ui->rbSkipRepeats->setChecked(true);
    ui->rbSkipRepeats->setEnabled(FImport->RepeatCount() > 0);
    ui->rbAddRepeats->setEnabled(FImport->RepeatCount() > 0);
    ui->pgcImport->setCurrentWidget(ui->tabResult);
    ShowResult();
    ui->btnAdd->setFocus();
}

void TfrmImport::ShowResult()
{
    if (!FImport || !FRead)
        return;
    const bool addRepeats = ui->rbAddRepeats->isChecked();
    const int rows = FImport->RowCount() + int(FImport->Refused().size());
    const int repeats = FImport->RepeatCount();
    const QString summary =
        tr("%n rows read", nullptr, rows) + QStringLiteral(": ") +
        tr("%n new", nullptr, FImport->NewCount()) + QStringLiteral(", ") +
        tr("%n repeat a listed directory or an earlier row", nullptr, repeats) +
        (repeats > 0
             ? QStringLiteral(" (") + tr("%n by the site's address", nullptr, FImport->RepeatsByAddress()) +
                   QStringLiteral(", ") +
                   tr("%n by the title", nullptr, repeats - FImport->RepeatsByAddress()) + QStringLiteral(")")
             : QString()) +
        QStringLiteral(", ") + tr("%n refused", nullptr, int(FImport->Refused().size())) +
        QStringLiteral(".");
    ui->lblSummary->setText(summary);
    FSkipped = addRepeats ? 0 : repeats;
    FRefusedCount = int(FImport->Refused().size());

    QList<TListIssue> leftOut = FImport->Refused();
    if (!addRepeats)
        leftOut += FImport->Repeats();
    std::stable_sort(leftOut.begin(), leftOut.end(),
                     [](const TListIssue& a, const TListIssue& b) { return a.Line < b.Line; });
    const int shown = int(std::min<qsizetype>(leftOut.size(), ShownLeftOut));
    ui->tblLeftOut->setRowCount(shown);
    for (int i = 0; i < shown; ++i) {
        ui->tblLeftOut->setItem(i, 0, Cell(QString::number(leftOut[i].Line)));
        ui->tblLeftOut->setItem(i, 1, Cell(leftOut[i].Title));
        ui->tblLeftOut->setItem(i, 2, Cell(leftOut[i].Reason));
    }
    ui->tblLeftOut->resizeColumnsToContents();
    ui->lblLeftOutMore->setText(
        leftOut.size() > shown ? tr("The first %1 of %2 rows left out are shown; save them to see every one.")
                                     .arg(QLocale().toString(shown), QLocale().toString(leftOut.size()))
                               : QString());
    ui->btnSaveLeftOut->setEnabled(!leftOut.isEmpty());
    const int adding = addRepeats ? FImport->RowCount() : FImport->NewCount();
    ui->btnAdd->setText(tr("&Add %n Directories", nullptr, adding));
    ui->btnAdd->setAccessibleName(tr("Add %n Directories", nullptr, adding));
    UpdateButtons();
}

void TfrmImport::SaveLeftOut()
{
    if (!FImport)
        return;
    const QString path = FAskSave(tr("Save the Left-Out Rows"), tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    WriteCsvFile(path, FImport->LeftOutRows(!ui->rbAddRepeats->isChecked()));
    ui->lblReadStatus->setText(tr("Saved to %1.").arg(QDir::toNativeSeparators(path)));
}

void TfrmImport::UpdateButtons()
{
    const bool reading = Reading();
    const bool result = ui->pgcImport->currentWidget() == ui->tabResult;
    ui->btnRead->setVisible(!result);
    ui->btnRead->setEnabled(!reading && FSettings.Columns.contains(TColumnMeaning::Title));
    ui->btnAdd->setVisible(result);
    ui->btnAdd->setDefault(result);
    ui->btnRead->setDefault(!result);
    ui->btnBack->setVisible(result);
    ui->tabColumns->setEnabled(!reading);
}

int TfrmImport::AddTo(TDDirectories& directories)
{
    if (!FImport || !FRead)
        return 0;
    const int added = FImport->AddTo(directories, ui->rbAddRepeats->isChecked());
    FImport.reset();
    return added;
}

// Cancel while reading stops the reading and keeps the dialog; otherwise it closes it.
void TfrmImport::reject()
{
    if (Reading()) {
        FCancel = true;
        return;
    }
    QDialog::reject();
}
