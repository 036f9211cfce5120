#include "brand/ui/USkin.h"

#include "brand/UBrandReader.h"

#include <QApplication>
#include <QFile>

// Resources of a static library have to be registered by hand.
static void RegisterSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

QString DesignSkin()
{
    RegisterSkinResources();
    QFile file(QStringLiteral(":/skins/design.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void ApplyDesignSkin()
{
    qApp->setStyleSheet(DesignSkin());
}

bool ApplySkinFile(const QString& path)
{
    QFile file(path);
    // Packed, a style sheet of at most MaxSkinBytes is smaller still: a larger file is not read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSkinBytes)
        return false;
    const QString styleSheet = SkinFromFileContent(file.readAll());
    if (styleSheet.isEmpty())
        return false;
    qApp->setStyleSheet(styleSheet);
    return true;
}
