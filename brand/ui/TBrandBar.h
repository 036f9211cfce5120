#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class QToolButton;
class TMessageDialog;
struct TBrandReading;

namespace Ui {
class TBrandBar;
}

// What the brand shows in the main window: the Make Money and About buttons, Help, the banner and the two
// links. They sit in four places of the window; the window takes each part and places it (CommandButtons,
// HelpButton, Banner, Links), while this object keeps their handlers and the brand's rules for them.
// Addresses open in the desktop's browser; a refusal is said through the message box.
class TBrandBar : public QWidget
{
    Q_OBJECT

public:
    // messages must outlive the bar.
    explicit TBrandBar(TMessageDialog& messages, QWidget* parent = nullptr);
    ~TBrandBar() override;

    QWidget* CommandButtons() const;
    QToolButton* HelpButton() const;
    QWidget* Banner() const;
    QWidget* Links() const;

    // The brand's caption, banner and links. A banner that cannot be shown is thrown (EQuillonError) only
    // after the links are in place; the banner is then hidden.
    void ShowBrand(const TBrandReading& reading);
    void CenterBanner();

    void imgBannerClick();
    void gifBannerClick();
    void btnMakeMoneyClick();
    void btnHelpClick();
    void btnAboutClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowBanner(int bannerNumber);
    void ShowLinks();
    // An empty address opens the program's own help page.
    void OpenInDesktopBrowser(const QString& url);

    std::unique_ptr<Ui::TBrandBar> FUi;
    TMessageDialog& FMessages;
};
