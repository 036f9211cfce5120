#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QUrl;
class TDProject;
class TEmbeddedWB;
class TMessageDialog;

namespace Ui {
class TBrowserPane;
}

// The browser pane: its toolbar, the address bar and the page. It opens web pages only (the address rules
// of PaneAddress), fills the page's forms from the project the window has selected, and passes the page's
// progress and the fill's report on as signals, for the window's status bar.
class TBrowserPane : public QWidget
{
    Q_OBJECT

public:
    // The project whose values a Fill writes, or null when none is selected.
    using TSelectedProject = std::function<const TDProject*()>;

    // messages asks the certificate questions and says why an address is not opened; it must outlive the
    // pane.
    TBrowserPane(TMessageDialog& messages, TSelectedProject selectedProject, QWidget* parent = nullptr);
    ~TBrowserPane() override;

    TEmbeddedWB* Browser() const;

    // Opens address in the page, or says why not; owner starts that sentence ("The directory ...").
    void OpenAddress(const QString& address, const QString& owner);
    void StopIfBusy();

    void btnHomeClick();
    void btnBackClick();
    void btnFowardClick();
    void btnStopClick();
    void btnRefreshClick();
    void btnFillClick();
    void FillPageForm();
    void EmbeddedWB1ProgressChange(int progress, int progressMax);
    // Ctrl+L: the address bar, its text selected for typing over.
    void FocusAddress();
    void edtAddressReturnPressed();

signals:
    void ProgressChanged(int progress, int progressMax);
    void StatusTextChanged(const QString& text);

private:
    void SetUpToolbar();
    void ShowAddress(const QUrl& url);
    void ShowHistoryState();

    std::unique_ptr<Ui::TBrowserPane> FUi;
    TMessageDialog& FMessages;
    TSelectedProject FSelectedProject;
};
