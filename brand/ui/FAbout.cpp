#include "brand/ui/FAbout.h"

#include "brand/UBrandSettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

template <typename TControl> TControl* Named(TControl* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* label = Named(new QLabel(parent), name);
    label->setGeometry(left, top, width, 18);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Without years and company there is no copyright line at all.
QString CopyrightLine(const QString& years, const QString& company)
{
    if (years.isEmpty() && company.isEmpty())
        return {};
    return QStringLiteral("Copyright \u00a9 ") + years + QLatin1Char(' ') + company;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(368, 211);
    setModal(true);

    lblProductName = MakeLabel(this, "lblProductName", 9, 7, 350);
    QFont bold = lblProductName->font();
    bold.setBold(true);
    lblProductName->setFont(bold);
    lblProductVersion = MakeLabel(this, "lblProductVersion", 9, 32, 350);
    lblCopyright = MakeLabel(this, "lblCopyright", 9, 57, 350);

    // The memo's own scroll bar, 19 pixels wide, stands at the panel's right edge.
    panAbout = Named(new QWidget(this), "panAbout");
    panAbout->setGeometry(8, 88, 348, 71);
    auto* layout = new QHBoxLayout(panAbout);
    layout->setContentsMargins(0, 0, 0, 0);
    memAbout = Named(new QPlainTextEdit(panAbout), "memAbout");
    memAbout->setReadOnly(true);
    memAbout->setFrameShape(QFrame::NoFrame);
    memAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memAbout->verticalScrollBar()->setFixedWidth(19);
    memAbout->setStyleSheet(QStringLiteral(
        "QPlainTextEdit#memAbout { font-family: Arial; font-size: 14px; color: black; border: none; }"));
    layout->addWidget(memAbout);

    editAbout = Named(new QPushButton(QStringLiteral("Ok"), this), "editAbout");
    editAbout->setGeometry(129, 171, 87, 21);
    editAbout->setDefault(true);
    connect(editAbout, &QPushButton::clicked, this, &TfrmAbout::editAboutClick);

    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

void TfrmAbout::FormCreate()
{
    setWindowTitle(QStringLiteral("About ") + BrandSettings.ApplicationName + QStringLiteral("..."));
    lblProductName->setText(BrandSettings.ApplicationName);
    lblProductVersion->setText(QStringLiteral("Product Version: ") + QLatin1String(ProgramVersion));
    lblCopyright->setText(CopyrightLine(BrandSettings.CopyrightYears, BrandSettings.CopyrightCompany));
    QString text = BrandSettings.AboutText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memAbout->setPlainText(text);
}

void TfrmAbout::editAboutClick()
{
    accept();
}
