/*
 * Keeps one QString per distinct text in a hash table whose size stays a power of two, so a mask
 * can replace the modulo and probing wraps around.
 */
#include "store/UStringPool.h"

#include <QHash>
#include <algorithm>

QString TStringPool::Intern(QStringView text)
{
    if (text.isEmpty())
        return {};
    // With 64 slots and 48 texts the next call doubles the table, so a probe meets a null slot and
    // ends.
    if (size_t(FCount + 1) * 4 > FSlots.size() * 3)
        Grow();
    const size_t mask = FSlots.size() - 1;
    for (size_t slot = qHash(text) & mask;; slot = (slot + 1) & mask) {
        QString& stored = FSlots[slot];
        if (stored.isNull()) {
            stored = text.toString();
            ++FCount;
            return stored;
        }
        if (stored == text)
            return stored;
    }
}

void TStringPool::Grow()
{
    std::vector<QString> old = std::move(FSlots);
    FSlots.assign(std::max<size_t>(64, old.size() * 2), QString());
    const size_t mask = FSlots.size() - 1;
    for (QString& text : old) {
        if (text.isNull())
            continue;
        size_t slot = qHash(text) & mask;
        while (!FSlots[slot].isNull())
            slot = (slot + 1) & mask;
        FSlots[slot] = std::move(text);
    }
}
