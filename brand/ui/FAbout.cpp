#include "brand/ui/FAbout.h"

#include "brand/UBrandSettings.h"

namespace {

// Without years and company there is no copyright line at all.
QString CopyrightLine(const QString& years, const QString& company)
{
    if (years.isEmpty() && company.isEmpty())
        return {};
    return TfrmAbout::tr("Copyright \u00a9 %1 %2").arg(years, company);
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setupUi(this);
    connect(editAbout, &QPushButton::clicked, this, &TfrmAbout::editAboutClick);
    FormCreate();
    // The design's size, or more where the brand's texts or the user's font need it.
    resize(size().expandedTo(sizeHint()));
}

void TfrmAbout::FormCreate()
{
    setWindowTitle(tr("About %1...").arg(BrandSettings.ApplicationName));
    lblProductName->setText(BrandSettings.ApplicationName);
    lblProductVersion->setText(tr("Product Version: %1").arg(QLatin1String(ProgramVersion)));
    lblCopyright->setText(CopyrightLine(BrandSettings.CopyrightYears, BrandSettings.CopyrightCompany));
    QString text = BrandSettings.AboutText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memAbout->setPlainText(text);
}

void TfrmAbout::editAboutClick()
{
    accept();
}
