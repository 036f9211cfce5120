#pragma once

#include "store/UStores.h"

// The project the fill tests and the fill benchmark write into pages: every field set, and a second line
// in each multi-line field that must never be used.
inline TDProject SampleProject()
{
    TDProject p;
    p.ProjName = QStringLiteral("Ada's site");
    p.FirstName = QStringLiteral("Ada");
    p.LastName = QStringLiteral("Lovelace");
    p.Email = QStringLiteral("ada@example.org");
    p.Username = QStringLiteral("ada_l");
    p.Password = QStringLiteral("p4ss");
    p.Address = QStringLiteral("1 Analytical Way");
    p.City = QStringLiteral("London");
    p.State = QStringLiteral("Middlesex");
    p.Zip = QStringLiteral("NW1 2AB");
    p.MainURL = QStringLiteral("http://ada.example.org/");
    p.RecpURL = QStringLiteral("http://ada.example.org/links.html");
    p.Titles = QStringLiteral("Engines$$Second title");
    p.Descriptions = QStringLiteral("Notes on engines$$More");
    p.Keywords = QStringLiteral("engines, notes$$more");
    return p;
}
