#pragma once

#include "base/UDataDir.h"
#include "base/UText.h"
#include "store/UStringPool.h"

#include <QByteArrayView>
#include <QHash>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// The two stores, Projects.dat and Directories.dat, and their file format. Reading Directories.dat decrypts
// the file's bytes in place and decodes it a line at a time; titles and addresses are laid side by side in
// shared buffers (TTextBlocks), the category, type, PR, Alexa and reserved
// values that repeat share one QString buffer (TStringPool), records with the same five share one copy of
// them (TDirectoryAttributesPool; either stops pooling when its values are mostly distinct), and
// copy-on-write keeps an edited record's value its own. A record's key is worked out when
// asked, not stored. PrepareLoad and PrepareSave split a load or a save into what must happen on the UI
// thread (taking the path and pass phrase; making the file's text) and a job for any thread, so the window
// reads both stores while it builds its controls and writes them from TStoreSaver's worker.

// An ordered list of records that the list owns, each found by a key: its name (a project's, a directory's
// title) with a to z in capitals. Not sorted: file order, new entries at the end, changed entries keep their
// place. Duplicate keys are allowed; lookups find the first.
template <typename TRecord> class TDKeyedList
{
public:
    int Count() const { return int(FRecords.size()); }
    TRecord& Record(int index) { return *FRecords.at(size_t(index)); }
    const TRecord& Record(int index) const { return *FRecords.at(size_t(index)); }
    // Worked out when asked, so it always follows the name and costs no memory per record.
    QString Key(int index) const { return UpperAscii(Record(index).KeyName()); }

    // Position of the first entry whose key equals the given one without regard to letter case, or -1.
    // (A name and its key are equal without regard to letter case.)
    int IndexOf(const QString& key) const
    {
        for (size_t i = 0; i < FRecords.size(); ++i)
            if (FRecords[i]->KeyName().compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    // Position of the entry that owns the record, or -1: records keep their address while they are
    // stored, so a view can refer to its own record even when two records share a key.
    int IndexOfRecord(const TRecord* record) const
    {
        for (size_t i = 0; i < FRecords.size(); ++i)
            if (FRecords[i].get() == record)
                return int(i);
        return -1;
    }
    int Add(std::unique_ptr<TRecord> record)
    {
        FRecords.push_back(std::move(record));
        return Count() - 1;
    }
    void Reserve(int count) { FRecords.reserve(size_t(count)); }
    // Moves every entry of other to the end of this list, in order.
    void TakeAll(TDKeyedList&& other)
    {
        if (FRecords.empty()) {
            FRecords.swap(other.FRecords);
            return;
        }
        FRecords.insert(FRecords.end(), std::make_move_iterator(other.FRecords.begin()),
                        std::make_move_iterator(other.FRecords.end()));
        other.FRecords.clear();
    }
    void Delete(int index) { FRecords.erase(FRecords.begin() + index); }
    void Clear() { FRecords.clear(); }

private:
    std::vector<std::unique_ptr<TRecord>> FRecords;
};

class TDProject
{
public:
    QString ProjName;
    QString FirstName;
    QString LastName;
    QString Email;
    QString Username;
    QString Password;
    QString Address;
    QString City;
    QString State;
    QString Zip;
    QString MainURL;
    QString RecpURL;
    QString Titles;
    QString Descriptions;
    QString Keywords;
    QString Reserved;
    // A sealed password this user cannot open (another account's file, a lost key). It is written back
    // as it was until a new password is typed, so nothing is lost.
    QString UnreadablePassword;
    // The sealed form the password was read from, written back while the password is unchanged: sealing
    // costs a key derivation, and an unchanged password need not pay it at every save.
    QString SealedPassword;
    QString SealedPasswordOpensTo;

    // The name the project is found under.
    const QString& KeyName() const { return ProjName; }

    // The sixteen values in Projects.dat order (positions 1 to 16).
    QStringList FileFields() const;
    void SetFileField(int position, const QString& value);

    // Whether every submission takes the first title, description and keywords line, instead of the lines
    // in turn. Kept among the project's options in its last field, which earlier versions leave as it is.
    bool AlwaysFirstLines() const;
    void SetAlwaysFirstLines(bool always);
};

class TDProjects : public TDKeyedList<TDProject>
{
public:
    // Appends the records of ProgramDir() + "Projects.dat"; a missing file loads nothing.
    // Throws EFileError when the file exists but cannot be read.
    void LoadAll();
    // LoadAll in two halves: takes the file's place now, and returns the job that reads the records (their
    // passwords opened) into a list of their own, on any thread (it throws as LoadAll does).
    static std::function<TDProjects()> PrepareLoad();
    // Replaces Projects.dat with every record; throws EFileError when it cannot be written.
    void SaveAll() const;
    // SaveAll in two halves: takes the file's content now, and returns the job that writes it (on any
    // thread). Passwords are written in the form they have: sealing is done when one is stored.
    std::function<void()> PrepareSave() const;

private:
    void LoadFile(const QString& path);
};

// A directory's category, type, PageRank, Alexa rank and reserved value. In a long list the same few
// combinations come back again and again, so records share one copy of them (TDirectoryAttributesPool);
// changing a record's value gives it a copy of its own.
class TDirectoryAttributes : public QSharedData
{
public:
    QString Category;
    QString Type;
    QString PageRank;
    QString Reserved;
    QString AlexaRank;

    bool operator==(const TDirectoryAttributes& other) const
    {
        return Category == other.Category && Type == other.Type && PageRank == other.PageRank &&
               Reserved == other.Reserved && AlexaRank == other.AlexaRank;
    }
};

// The positions of a directory's values in its record line (TDDirectory::FileField).
enum TDirectoryField : int
{
    TitleField = 1,
    AddressField,
    CategoryField,
    TypeField,
    PageRankField,
    AlexaField,
    ReservedField
};

size_t qHash(const TDirectoryAttributes& attributes, size_t seed = 0);

class TDDirectory
{
public:
    TDDirectory();
    TDDirectory(const TDDirectory&) = default;
    TDDirectory& operator=(const TDDirectory&) = default;
    // A directory moved from keeps a shared copy of its attributes, so it can still be read.
    TDDirectory(TDDirectory&& other) noexcept;
    TDDirectory& operator=(TDDirectory&& other) noexcept;
    ~TDDirectory() = default;

    QString Title;
    QString URL;

    const QString& Category() const { return FAttributes->Category; }
    const QString& Type() const { return FAttributes->Type; }
    const QString& PageRank() const { return FAttributes->PageRank; }
    const QString& Reserved() const { return FAttributes->Reserved; }
    const QString& AlexaRank() const { return FAttributes->AlexaRank; }
    void SetCategory(const QString& value) { FAttributes->Category = value; }
    void SetType(const QString& value) { FAttributes->Type = value; }
    void SetPageRank(const QString& value) { FAttributes->PageRank = value; }
    void SetReserved(const QString& value) { FAttributes->Reserved = value; }
    void SetAlexaRank(const QString& value) { FAttributes->AlexaRank = value; }
    void SetAttributes(QSharedDataPointer<TDirectoryAttributes> attributes)
    {
        FAttributes = std::move(attributes);
    }

    // The name the directory is found under.
    const QString& KeyName() const { return Title; }
    // The seven values in record line order (positions 1 to 7).
    QStringList FileFields() const;
    const QString& FileField(int position) const;
    void SetFileField(int position, const QString& value);

private:
    QSharedDataPointer<TDirectoryAttributes> FAttributes;
};

// Hands out one shared copy of each combination of attributes while a list is read or brought in. When the
// combinations turn out to be mostly distinct (TPoolingVerdict), it stops looking them up and each record
// keeps its own.
class TDirectoryAttributesPool
{
public:
    QSharedDataPointer<TDirectoryAttributes> Share(TDirectoryAttributes&& values);

private:
    QHash<TDirectoryAttributes, QSharedDataPointer<TDirectoryAttributes>> FShared;
    TPoolingVerdict FVerdict;
};

class TDDirectories : public TDKeyedList<TDDirectory>
{
public:
    // Appends the records of the encrypted ProgramDir() + "Directories.dat"; a missing file loads nothing.
    // Throws EFileError when the file cannot be read or does not decrypt cleanly (then nothing is loaded).
    void LoadAll();
    // LoadAll in two halves: takes the file's place and pass phrase now, and returns the job that reads the
    // records into a list of their own, on any thread (it throws as LoadAll does).
    static std::function<TDDirectories()> PrepareLoad();
    // Encrypts every record in memory into Directories.dat, replacing the old file only once the new one is
    // complete; throws EFileError when it cannot be written.
    void SaveAll() const;
    // SaveAll in two halves: makes the file's text now (UTF-8, about what a copy of the records would cost
    // in time, a third of it in memory), and returns the job that encrypts and writes it, once, on any
    // thread.
    std::function<void()> PrepareSave() const;

private:
    void LoadFile(const QString& path, const QByteArray& passPhrase);
    // Appends the records of a list's text (lines of "^"-separated fields, no byte order mark).
    void AddLines(QByteArrayView text);
};

// A record line: "^" before every field and after the last one.
QString BuildRecordLine(const QStringList& fields);
// Keeps a value from breaking its record line: line breaks become "$$" (the multi-line form) and "^"
// becomes "%5E".
QString FieldForLine(const QString& value);
