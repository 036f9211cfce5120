#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// Hands out one shared copy of each distinct text: a long list whose columns repeat a few values (a
// category, a type, a rank) then holds each value once. QString copies on write, so a record whose value
// is changed later gets a buffer of its own and the others keep theirs.
class TStringPool
{
public:
    // The pooled copy of the text; the empty text is the null string (no buffer at all).
    QString Intern(QStringView text);
    qsizetype Count() const { return FCount; }

private:
    void Grow();

    // Open addressing, linear probing; a null slot is free (the empty text is never stored).
    std::vector<QString> FSlots;
    qsizetype FCount = 0;
};
