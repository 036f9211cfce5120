#pragma once

#include "ui_FNews.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QPushButton;
class QTreeWidget;
class QShowEvent;
class THtmlView;
class THttpClient;
class TNewsFetcher;
class TMessageDialog;

// The news window (FNews.ui): the brander's news titles above the body of the selected item. Each body is
// fetched through http when its item is selected, and shown when it arrives; until then the list holds
// still. newsShown is told the id of every item whose body was shown. Closing the window ends the request.
class TfrmNews : public QDialog, private Ui::TfrmNews
{
    Q_OBJECT

public:
    using TNewsShown = std::function<void(const QString& newsId)>;
    // news holds the records of the news list ("id^title^published"); http and messages must outlive the
    // window.
    TfrmNews(const QStringList& news, THttpClient& http, TMessageDialog& messages, TNewsShown newsShown,
             QWidget* parent = nullptr);
    ~TfrmNews() override;

    void FormShow();
    void lvwItemsChange();
    // Whether the selection may move now: not while a body is being fetched.
    bool lvwItemsChanging() const;
    void btnExitClick();

    // Asks for the body of newsId; done is told whether it came, and the body.
    void GetNewsDetails(const QString& publId, const QString& branderCode, const QString& tierCode,
                        const QString& newsTarget, const QString& newsId,
                        std::function<void(bool ok, const QString& body)> done);
    bool Busy() const { return FBusy; }

    using Ui::TfrmNews::btnExit;
    using Ui::TfrmNews::lvwItems;
    using Ui::TfrmNews::prfEditorNews;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSelectedItem();
    void SetBusy(bool busy);

    QStringList FNews;
    TNewsFetcher* FFetcher = nullptr;
    TMessageDialog& FMessages;
    TNewsShown FNewsShown;
    bool FBusy = false;
    bool FShown = false;
};

// Columns of lvwItems: the title, the publication date and the news id, held but never shown.
inline constexpr int NewsTitleColumn = 0;
inline constexpr int NewsPublishedColumn = 1;
inline constexpr int NewsIdColumn = 2;
