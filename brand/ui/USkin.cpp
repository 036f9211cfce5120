#include "brand/ui/USkin.h"

#include "brand/UBrandReader.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPalette>

// Resources of a static library have to be registered by hand.
static void RegisterSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

namespace {

// Half-way from the button colour to its text: against the button and the window alike that is a contrast of
// about 4 on common light and dark palettes, where 3 is what a control's outline needs to be seen.
QColor FrameColour(const QPalette& palette)
{
    const QColor button = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::ButtonText);
    return QColor((button.red() + text.red()) / 2, (button.green() + text.green()) / 2,
                  (button.blue() + text.blue()) / 2);
}

// Applies the design skin again when the desktop's palette changes while it is the skin shown.
class TPaletteFollower : public QObject
{
public:
    using QObject::QObject;
    void Apply(const QString& styleSheet)
    {
        FApplied = styleSheet;
        qApp->setStyleSheet(styleSheet);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees every event of every object: the type comes first.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp && !FApplied.isEmpty() &&
            qApp->styleSheet() == FApplied) {
            const QString skin = DesignSkin();
            if (skin != FApplied)
                Apply(skin);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString FApplied;
};

TPaletteFollower& PaletteFollower()
{
    static auto* follower = [] {
        auto* created = new TPaletteFollower(qApp);
        qApp->installEventFilter(created);
        return created;
    }();
    return *follower;
}

} // namespace

QString DesignSkin()
{
    RegisterSkinResources();
    QFile file(QStringLiteral(":/skins/design.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .replace(QLatin1String("@frame"), FrameColour(QApplication::palette()).name());
}

void ApplyDesignSkin()
{
    PaletteFollower().Apply(DesignSkin());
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
