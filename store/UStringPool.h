#pragma once

#include <QString>
#include <QStringView>
#include <array>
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

// Tells when pooling stops paying: looked at every 4096 values, it stops once more than half of them were
// distinct (an Alexa rank of its own for each), for then a pool only costs memory.
class TPoolingVerdict
{
public:
    // Counts one more value, the pool then holding distinct ones; false from the moment pooling stops.
    bool StillPays(qsizetype distinct)
    {
        if (!FGivenUp && ++FSeen % 4096 == 0 && distinct * 2 > FSeen)
            FGivenUp = true;
        return !FGivenUp;
    }
    bool GivenUp() const { return FGivenUp; }

private:
    qsizetype FSeen = 0;
    bool FGivenUp = false;
};

// A pool for each of Count columns whose values repeat across a long list (a category, a type, a rank); a
// column whose values turn out to be mostly distinct stops pooling (TPoolingVerdict). The empty text is
// neither pooled nor counted.
template <size_t Count> class TColumnPools
{
public:
    QString Intern(size_t column, QStringView value)
    {
        if (value.isEmpty() || FVerdicts[column].GivenUp())
            return value.toString();
        TStringPool& pool = FPools[column];
        QString pooled = pool.Intern(value);
        if (!FVerdicts[column].StillPays(pool.Count()))
            pool = TStringPool();
        return pooled;
    }
    // The same in place: value becomes the pooled copy.
    void Share(size_t column, QString& value)
    {
        if (!value.isEmpty() && !FVerdicts[column].GivenUp())
            value = Intern(column, value);
    }

private:
    std::array<TStringPool, Count> FPools;
    std::array<TPoolingVerdict, Count> FVerdicts;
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
