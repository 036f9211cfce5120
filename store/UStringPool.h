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

// Lays the texts of a list being read side by side in large shared buffers: one allocation for many records
// instead of one for each text, and no header or allocator rounding per text, so a list of twenty thousand
// titles and addresses is read in less time (bench_startup) and memory. Each text handed out is a QString
// of its own that shares its buffer with the others, copy-on-write as any QString: changing one gives it a
// buffer of its own, and a buffer goes with the last text that shares it. Each text is followed by a null
// character, as QString keeps its own.
class TTextBlocks
{
public:
    QString Add(QStringView text);

private:
    static constexpr qsizetype BlockChars = 32 * 1024;
    QString FBlock;
    qsizetype FUsed = 0;
};
