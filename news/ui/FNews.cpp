#include "news/ui/FNews.h"

#include "base/UMessages.h"
#include "base/UText.h"
#include "brand/UBrandSettings.h"
#include "browser/ui/THtmlView.h"
#include "news/UHttp.h"
#include "news/UNews.h"
#include "news/UNewsFetcher.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <functional>

namespace {

// Refuses every selection change while its guard says no, so the list holds still during a request.
class TGuardedSelectionModel : public QItemSelectionModel
{
public:
    TGuardedSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<bool()> allowChange)
        : QItemSelectionModel(model, parent), FAllowChange(std::move(allowChange))
    {
    }

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        if (FAllowChange())
            QItemSelectionModel::select(index, command);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (FAllowChange())
            QItemSelectionModel::select(selection, command);
    }
    void clear() override
    {
        if (FAllowChange())
            QItemSelectionModel::clear();
    }

private:
    std::function<bool()> FAllowChange;
};

// The news list's column widths, and its selection as visible when the list loses the focus.
void ArrangeNewsList(QTreeWidget* list)
{
    list->setColumnHidden(NewsIdColumn, true);
    list->header()->setSectionResizeMode(NewsTitleColumn, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(NewsPublishedColumn, QHeaderView::Fixed);
    list->header()->resizeSection(NewsPublishedColumn, 160);
    QPalette palette = list->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);
}

} // namespace

TfrmNews::TfrmNews(const QStringList& news, THttpClient& http, TMessageDialog& messages, TNewsShown newsShown,
                   QWidget* parent)
    : QDialog(parent), FNews(news), FFetcher(new TNewsFetcher(http, this)), FMessages(messages),
      FNewsShown(std::move(newsShown))
{
    setupUi(this);
    ArrangeNewsList(lvwItems);
    lvwItems->setSelectionModel(
        new TGuardedSelectionModel(lvwItems->model(), lvwItems, [this] { return lvwItemsChanging(); }));
    // The body gets what the list leaves: the list starts 105 pixels high.
    splNews->setSizes({105, height() - 105 - splNews->handleWidth() - panBottom->minimumHeight()});

    // The list's own selection signal stays with the model it was made with, so listen to the new one.
    connect(lvwItems->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmNews::lvwItemsChange);
    connect(btnExit, &QPushButton::clicked, this, &TfrmNews::btnExitClick);
    connect(prfEditorNews, &THtmlView::LinkNotOpened, this,
            [this](const QString& message) { FMessages.Show(message, TMsgKind::Warning, TMsgButtons::Ok); });
}

TfrmNews::~TfrmNews()
{
    // A body still on its way is not waited for, and its answer reaches nothing.
    delete FFetcher;
    FFetcher = nullptr;
    // The dialog's children would go after this object's own part: the list's selection model, which asks
    // lvwItemsChanging and reports to lvwItemsChange, would then call into an object already gone. The list
    // goes here, while everything it calls is whole, and says nothing on its way.
    disconnect(lvwItems->selectionModel(), nullptr, this, nullptr);
    delete lvwItems;
    lvwItems = nullptr;
}

void TfrmNews::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmNews::FormShow()
{
    lvwItems->clear();
    QStringList fields;
    for (const QString& record : FNews) {
        SplitByChar(QLatin1Char('^'), record, fields);
        auto* item = new QTreeWidgetItem(QStringList{fields.value(1), fields.value(2), fields.value(0)});
        lvwItems->addTopLevelItem(item);
    }
    lvwItems->setCurrentItem(nullptr);
    lvwItems->clearSelection();
}

bool TfrmNews::lvwItemsChanging() const
{
    return !FBusy;
}

void TfrmNews::lvwItemsChange()
{
    if (FBusy || lvwItems->selectedItems().isEmpty())
        return;
    ShowSelectedItem();
}

void TfrmNews::ShowSelectedItem()
{
    const auto tier = ActiveNewsTier(BrandSettings);
    if (!tier)
        return;
    QTreeWidgetItem* item = lvwItems->selectedItems().constFirst();
    const QString newsId = item->text(NewsIdColumn);
    SetBusy(true);
    GetNewsDetails(tier->PublId, BrandSettings.BranderCode, tier->TierCode, QString::fromLatin1(NewsTargetUA),
                   newsId, [this, item, newsId](bool ok, const QString& body) {
                       SetBusy(false);
                       // A click during the request may have moved the focus row; it goes back to the item
                       // on view.
                       lvwItems->setCurrentItem(item, NewsTitleColumn, QItemSelectionModel::NoUpdate);
                       if (!ok)
                           return;
                       prfEditorNews->SetHtml(body);
                       if (FNewsShown)
                           FNewsShown(newsId);
                   });
}

// The hour-glass over the window while a body is fetched, and the busy flag with it.
void TfrmNews::SetBusy(bool busy)
{
    FBusy = busy;
    for (QWidget* widget : {static_cast<QWidget*>(lvwItems), static_cast<QWidget*>(prfEditorNews),
                            static_cast<QWidget*>(this)}) {
        if (busy)
            widget->setCursor(Qt::WaitCursor);
        else
            widget->unsetCursor();
    }
}

void TfrmNews::GetNewsDetails(const QString& publId, const QString& branderCode, const QString& tierCode,
                              const QString& newsTarget, const QString& newsId,
                              std::function<void(bool ok, const QString& body)> done)
{
    const TNewsQuery query{publId, branderCode, tierCode, newsTarget};
    FFetcher->GetNewsDetails(BrandSettings, query, newsId,
                             [this, done = std::move(done)](const TNewsDetailsResult& result) {
                                 if (!result.Message.isEmpty())
                                     FMessages.Show(result.Message, TMsgKind::Warning, TMsgButtons::Ok);
                                 done(result.Ok, result.Body);
                             });
}

void TfrmNews::btnExitClick()
{
    accept();
}
