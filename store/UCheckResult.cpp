#include "store/UCheckResult.h"

#include <QCoreApplication>

QString CheckResultCaption(TCheckResult result)
{
    static const char* const captions[] = {
        QT_TRANSLATE_NOOP("UCheckResult", "OK"),
        QT_TRANSLATE_NOOP("UCheckResult", "Moved"),
        QT_TRANSLATE_NOOP("UCheckResult", "Gone"),
        QT_TRANSLATE_NOOP("UCheckResult", "No answer"),
        QT_TRANSLATE_NOOP("UCheckResult", "Not a web page"),
        QT_TRANSLATE_NOOP("UCheckResult", "Parked"),
    };
    return QCoreApplication::translate("UCheckResult", captions[int(result)]);
}

bool IsUnreachable(TCheckResult result)
{
    return result == TCheckResult::Gone || result == TCheckResult::NoAnswer;
}
