/*
 * Holds the shared brand record; a blank application name reads as Quillon.
 */
#include "brand/UBrandSettings.h"

TBrandSettings BrandSettings;

QString ProgramDisplayName()
{
    const QString branded = BrandSettings.ApplicationName.trimmed();
    return branded.isEmpty() ? QStringLiteral("Quillon") : branded;
}
