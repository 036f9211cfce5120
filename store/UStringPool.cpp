/*
 * Lets many QStrings share few buffers, in two ways: a hash table returns the one stored copy of
 * equal texts, and an appender packs different texts into a common block. Both give the null
 * string for empty input.
 */
#include "store/UStringPool.h"

#include <QHash>
#include <algorithm>

QString TStringPool::Intern(QStringView text)
{
    if (text.isEmpty())
        return {};
    // Growing before three quarters are used leaves null slots, without which the probe below
    // would never end. An empty table grows at once (4 > 0), to 64 slots.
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

QString TTextBlocks::Add(QStringView text)
{
    if (text.isEmpty())
        return {};
    // A long text gets a buffer of its own: it would waste the rest of a block.
    if (text.size() + 1 > BlockChars / 4)
        return text.toString();
    if (text.size() + 1 > FBlock.capacity() - FUsed) {
        FBlock = QString(BlockChars, Qt::Uninitialized);
        FUsed = 0;
    }
    QString::DataPointer& block = FBlock.data_ptr();
    char16_t* begin = block.data() + FUsed;
    std::copy(text.utf16(), text.utf16() + text.size(), begin);
    begin[text.size()] = u'\0';
    FUsed += text.size() + 1;
    // This reference belongs to the returned string: a DataPointer made from a raw header adds
    // none.
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), begin, text.size()));
}
