/*
 * Builds small directory stores, puts a list model on top and compares what the model shows with
 * lists written out by hand. Two helpers carry the data: one appends records to the store, the
 * other reads a column back row by row, so sort order and filter both show in the result. The
 * model works on the store it is given, so a change made straight in the store has to be reported
 * to the model before its rows are compared again. Tests whose inputs vary come as a data function
 * and a checking function of the same name.
 */
#include "store/TDirectoryListModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <algorithm>
#include <numeric>

namespace {

// The cells of one record as UTF-8 C strings, in the order the brace lists below give them. The
// record type is not among them, because Fill sets the same one for each record.
struct TRow
{
    const char* Title;
    const char* URL;
    const char* Category;
    const char* PageRank;
    const char* Alexa;
};

// Appends one record per row straight to the store; a model is not told. A test that calls this
// while a model is alive must follow it with RecordAppended, as the tests here do after adding a
// single row.
void Fill(TDDirectories& store, std::initializer_list<TRow> rows)
{
    for (const TRow& row : rows) {
        auto d = std::make_unique<TDDirectory>();
        d->Title = QString::fromUtf8(row.Title);
        d->URL = QString::fromUtf8(row.URL);
        d->SetCategory(QString::fromUtf8(row.Category));
        d->SetType(QStringLiteral("Free"));
        d->SetPageRank(QString::fromUtf8(row.PageRank));
        d->SetAlexaRank(QString::fromUtf8(row.Alexa));
        store.Add(std::move(d));
    }
}

// Reads through the model's row numbers, not the store's record numbers, so the list holds just
// the rows the filter lets through, in their present order. An empty model gives an empty list.
QStringList Column(const TDirectoryListModel& model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.index(row, column).data().toString();
    return cells;
}

} // namespace

class TestDirectoryListModel : public QObject
{
    Q_OBJECT

private slots:
    void sortsByTheColumnsRules_data();
    void sortsByTheColumnsRules();
    void longTitlesSortInTextOrder_data();
    void longTitlesSortInTextOrder();
    void sortingAgainFollowsChangedCells();
    void rowsActOnTheirOwnRecord();
    void filterNarrowsByTitleAddressAndCategory_data();
    void filterNarrowsByTitleAddressAndCategory();
    void statusColumnAndFilter();
    void addAndRemoveKeepRowsAndRecordsInStep();
    void hugeFieldIsShortenedForShowing();
};

void TestDirectoryListModel::sortsByTheColumnsRules_data()
{
    // The column and order travel as plain int, which QTest can store and print without
    // registering the enums as metatypes; the test casts the order back.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    // Store order: Beta, alpha, Gamma, delta, Epsilon.
    QTest::newRow("title is case-sensitive text")
        << int(TDirectoryListModel::colTitle) << int(Qt::AscendingOrder)
        << QStringList{"Beta", "Epsilon", "Gamma", "alpha", "delta"};
    // In plain text order the capitals would lead, Business and Regional before arts; ignoring
    // case puts arts first.
    QTest::newRow("category ignores case")
        << int(TDirectoryListModel::colCategory) << int(Qt::AscendingOrder)
        << QStringList{"arts", "Business", "health", "Regional", "shopping"};
    // The empty cell leads, then 2 comes before 10 because they compare as numbers; as text "10"
    // would come first. The two texts follow in case-sensitive order, N/A before n/a.
    QTest::newRow("PR: numbers first, then texts")
        << int(TDirectoryListModel::colPageRank) << int(Qt::AscendingOrder)
        << QStringList{"", "2", "10", "N/A", "n/a"};
    // Descending is the full mirror image: the texts move to the front and the empty cell goes
    // last, so numbers do not stay ahead of texts.
    QTest::newRow("PR descending reverses the whole")
        << int(TDirectoryListModel::colPageRank) << int(Qt::DescendingOrder)
        << QStringList{"n/a", "N/A", "10", "2", ""};
    // Alexa ranks follow the same rule: 7, 1200 and 35000 by value, then the texts N/A and
    // unknown.
    QTest::newRow("Alexa with N/A") << int(TDirectoryListModel::colAlexa) << int(Qt::AscendingOrder)
                                    << QStringList{"7", "1200", "35000", "N/A", "unknown"};
}

void TestDirectoryListModel::sortsByTheColumnsRules()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, expected);

    TDDirectories store;
    // Each of the five records holds a different value in each tested column, so the expected
    // lists have no ties to settle.
    Fill(store, {{"Beta", "http://b/", "Business", "10", "N/A"},
                 {"alpha", "http://a/", "arts", "N/A", "1200"},
                 {"Gamma", "http://g/", "Regional", "2", "7"},
                 {"delta", "http://d/", "shopping", "", "unknown"},
                 {"Epsilon", "http://e/", "health", "n/a", "35000"}});
    TDirectoryListModel model(store);
    // The tester listens to the model's signals and checks its indexes and row counts; in this
    // mode a broken model rule fails the running test instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(Column(model, column), expected);
    QCOMPARE(model.SortColumn(), column);
    // The sorted column's header text starts with the arrow itself: U+25B2 points up for
    // ascending, U+25BC points down for descending.
    QVERIFY(model.headerData(column, Qt::Horizontal)
                .toString()
                .startsWith(order == Qt::AscendingOrder ? u'\u25B2' : u'\u25BC'));
}

// Titles that share long beginnings, end inside one another, repeat in buffers of their own, or hold
// characters beyond Latin-1 (surrogates, U+FFFF, U+0000) come out in the order of QString's comparison,
// equal ones in store order, both ways: a few, and a list long enough to be sorted by its long-list path.
void TestDirectoryListModel::longTitlesSortInTextOrder_data()
{
    QTest::addColumn<QStringList>("titles");
    // 27 characters long, so titles built on it differ only far in, where a comparison that looks
    // at a short beginning sees them all as equal.
    const QString shared = QStringLiteral("Links Directory of the Web ");
    // Covers the borders of text comparison: a title that is the start of another ("…1", "…12",
    // "…12a"), an equal pair, a surrogate pair against U+FFFF, a title ending in U+0000 against
    // one without it, and an empty one. The cuts at 11, 12 and 13 characters give "Links Direc",
    // "Links Direct" and "Links Directox", which part from the others inside the shared beginning.
    const QStringList tricky = {
        shared + QStringLiteral("12"),
        shared + QStringLiteral("1"),
        shared,
        shared + QStringLiteral("12"),
        shared + QChar(0xFFFF),
        shared + QChar(0xD83D) + QChar(0xDE00),
        shared + QChar(u'\0'),
        shared.left(12),
        shared.left(11),
        shared + QStringLiteral("\u00E9"),
        QString(),
        shared + QStringLiteral("12a"),
        shared.left(13) + QStringLiteral("x"),
    };
    QTest::newRow("a few") << tricky;
    // Mixes ASCII, other Latin-1, higher code units, a lone high surrogate and U+0000. Titles are
    // compared by 16-bit unit, so text that is not valid UTF-16 must still find its place.
    const QChar units[] = {QChar(u'0'),   QChar(u'7'),   QChar(u'a'),  QChar(u'Z'),
                           QChar(u' '),   QChar(0x00E9), QChar(0x7FF), QChar(0x8000),
                           QChar(0xD83D), QChar(0xFFFF), QChar(u'\0')};
    QStringList many;
    // A fixed seed makes the same list on each run, so a failure can be repeated. The arithmetic
    // is in quint32, where overflow wraps by definition.
    quint32 x = 12345;
    const auto next = [&x](quint32 below) {
        x = x * 1664525 + 1013904223;
        // The low bits of such a generator repeat after very few steps, so the lowest eight are
        // dropped before the remainder is taken. The bound must not be zero.
        return (x >> 8) % below;
    };
    for (int i = 0; i < 40000; ++i) {
        // One entry in seven (i = 6, 13, 20 and so on) copies an earlier one, which puts thousands
        // of equal titles in the list and tests that ties keep store order. The first copy comes
        // at i = 6, so the list is not empty and the bound passed to next is not zero.
        if (i % 7 == 6) {
            many.append(many.at(int(next(quint32(i)))));
            continue;
        }
        // Keeps 0 to 39 characters. A bound past the end of the title keeps the whole of it, and 0
        // leaves it empty.
        QString title = tricky.at(int(next(quint32(tricky.size())))).left(int(next(40)));
        // Adds 0 to 8 units after the cut, so titles part at many different depths.
        for (quint32 extra = next(9); extra > 0; --extra)
            title += units[next(std::size(units))];
        many.append(title);
    }
    QTest::newRow("a long list") << many;
}

void TestDirectoryListModel::longTitlesSortInTextOrder()
{
    QFETCH(QStringList, titles);
    TDDirectories store;
    for (const QString& title : titles) {
        auto d = std::make_unique<TDDirectory>();
        // A copy of its own, as a title typed in the editor has.
        d->Title = QString(title.constData(), title.size());
        // The running count gives each record an address of its own, so equal titles still belong
        // to records that differ.
        d->URL = QStringLiteral("http://%1/").arg(store.Count());
        store.Add(std::move(d));
    }
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        std::vector<int> expected(size_t(store.Count()));
        std::iota(expected.begin(), expected.end(), 0);
        // The reference order comes from QString's own operator and a stable sort. Descending
        // swaps the two arguments instead of reversing the ascending result, because reversing
        // would also turn round the records with equal titles.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? store.Record(a).Title < store.Record(b).Title
                                               : store.Record(b).Title < store.Record(a).Title;
        });
        // A new model for each direction starts from store order, so the second sort does not
        // build on the first.
        TDirectoryListModel model(store);
        model.sort(TDirectoryListModel::colTitle, order);
        // Record numbers are compared, not titles: two equal titles in the wrong order would look
        // right as text.
        std::vector<int> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows.push_back(model.RecordAt(row));
        QCOMPARE(rows, expected);
    }
}

// A second click on a header reuses what the first one worked out; an edited record, a changed status or a
// record added or removed since must still land in its place.
void TestDirectoryListModel::sortingAgainFollowsChangedCells()
{
    // Records are numbered in store order: b is 0, a is 1, c is 2. Later calls name them by these
    // numbers, whatever row they stand in.
    TDDirectories store;
    Fill(store, {{"b", "http://b/", "x", "5", "1"},
                 {"a", "http://a/", "y", "5", "2"},
                 {"c", "http://c/", "x", "1", "3"}});
    TDirectoryListModel model(store);
    model.sort(TDirectoryListModel::colPageRank, Qt::AscendingOrder);
    // c has rank 1 and leads; b and a tie at 5 and stay in store order.
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"c", "b", "a"}));
    // Equal cells keep the order they had: reversing does not undo their order.
    model.sort(TDirectoryListModel::colPageRank, Qt::DescendingOrder);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"b", "a", "c"}));

    // The edit goes past the model, so RecordChanged must come before the next sort; without it a
    // kept sort value for c would still be 1. With 9, c moves to the top.
    store.Record(2).SetPageRank(QStringLiteral("9"));
    model.RecordChanged(2);
    model.sort(TDirectoryListModel::colPageRank, Qt::DescendingOrder);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"c", "b", "a"}));

    // Statuses are listed by record number, so b is submitted and a and c are not. From the rows
    // c, b, a the sort moves b behind the other two, which keep their order.
    model.SetStatuses({1, 0, 0}, {"Not submitted", "Submitted"});
    model.sort(TDirectoryListModel::colStatus, Qt::AscendingOrder);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"c", "a", "b"}));
    // Swaps the statuses of b and a. Starting from c, a, b the two records not submitted, c and b,
    // come first and a goes last.
    model.SetRecordStatus(0, 0);
    model.SetRecordStatus(1, 1);
    model.sort(TDirectoryListModel::colStatus, Qt::AscendingOrder);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"c", "b", "a"}));

    Fill(store, {{"0", "http://0/", "x", "0", "0"}});
    model.RecordAppended();
    model.sort(TDirectoryListModel::colTitle, Qt::AscendingOrder);
    // Removes record 1, which is a, from model and store. The records after it move down by one,
    // so sort values kept by record number have to move along with them.
    model.RemoveRecord(1);
    model.sort(TDirectoryListModel::colTitle, Qt::DescendingOrder);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"c", "b", "0"}));
}

void TestDirectoryListModel::rowsActOnTheirOwnRecord()
{
    TDDirectories store;
    Fill(store, {{"Same", "http://first/", "A", "1", "1"},
                 {"Other", "http://other/", "B", "2", "2"},
                 {"Same", "http://second/", "C", "3", "3"}});
    TDirectoryListModel model(store);
    model.sort(TDirectoryListModel::colPageRank, Qt::DescendingOrder);
    // Row 0 is the second "Same": it leads to its own record, not to the first record of that title.
    QCOMPARE(model.RecordAt(0), 2);
    QCOMPARE(store.Record(model.RecordAt(0)).URL, QStringLiteral("http://second/"));
    // The way back from record to row: ranks 3, 2, 1 put record 0 in the last row.
    QCOMPARE(model.RowOf(0), 2);
    // Three rows end at row 2; asking for a row past the end gives -1 instead of a record.
    QCOMPARE(model.RecordAt(3), -1);
}

void TestDirectoryListModel::filterNarrowsByTitleAddressAndCategory_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("empty shows all") << QString() << QStringList{"Curlie", "Jasmine", "Best of Web", "Links"};
    QTest::newRow("title, any case") << "JAS" << QStringList{"Jasmine"};
    // The text stands in the address and not in the title, so this row is found through the URL
    // alone.
    QTest::newRow("address") << "botw.org" << QStringList{"Best of Web"};
    // Matches part of a cell in any letter case: "Regional" and "regional/europe" are both found.
    QTest::newRow("category") << "regional" << QStringList{"Curlie", "Links"};
    // Every record's type is "Free" (Fill): found there, it would bring back every row.
    QTest::newRow("type is not searched") << "Free" << QStringList{};
    QTest::newRow("nothing matches") << "zzz" << QStringList{};
}

void TestDirectoryListModel::filterNarrowsByTitleAddressAndCategory()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);

    TDDirectories store;
    Fill(store, {{"Curlie", "https://curlie.org/", "Regional", "7", "1"},
                 {"Jasmine", "http://jasmine.example/", "Business", "3", "2"},
                 {"Best of Web", "https://botw.org/", "Arts", "5", "3"},
                 {"Links", "http://links.example/", "regional/europe", "1", "4"}});
    TDirectoryListModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetFilterText(text);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), titles);

    // Sorting keeps working on the narrowed list, and clearing the filter brings every row back in order.
    model.sort(TDirectoryListModel::colTitle, Qt::DescendingOrder);
    QStringList sorted = titles;
    // Titles sort as case-sensitive text, so QString's own greater-than gives the same order; no
    // two titles here are equal.
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), sorted);
    // Rows hidden during the sort must come back in their sorted places, not in store order or at
    // the end.
    model.SetFilterText(QString());
    QCOMPARE(Column(model, TDirectoryListModel::colTitle),
             (QStringList{"Links", "Jasmine", "Curlie", "Best of Web"}));
}

void TestDirectoryListModel::statusColumnAndFilter()
{
    TDDirectories store;
    Fill(store, {{"A", "http://a/", "x", "1", "1"},
                 {"B", "http://b/", "x", "2", "2"},
                 {"C", "http://c/", "x", "3", "3"}});
    TDirectoryListModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Until SetStatuses is called the column exists but shows empty text.
    QCOMPARE(Column(model, TDirectoryListModel::colStatus), (QStringList{"", "", ""}));

    // The first list holds one number per record, the second the texts those numbers point to; 1
    // reads as "Submitted".
    model.SetStatuses({0, 1, 0}, {"Not submitted", "Submitted"});
    QCOMPARE(Column(model, TDirectoryListModel::colStatus),
             (QStringList{"Not submitted", "Submitted", "Not submitted"}));
    model.SetStatusFilter(1);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"B"}));
    // C takes the status the filter asks for and must appear at once, without setting the filter
    // again.
    model.SetRecordStatus(2, 1);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"B", "C"}));
    // -1 lifts the status filter. In the sort that follows, B and C share a status and keep their
    // order ahead of A.
    model.SetStatusFilter(-1);
    model.sort(TDirectoryListModel::colStatus, Qt::DescendingOrder);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"B", "C", "A"}));
}

void TestDirectoryListModel::addAndRemoveKeepRowsAndRecordsInStep()
{
    TDDirectories store;
    Fill(store, {{"A", "http://a/", "x", "3", "1"},
                 {"B", "http://b/", "x", "1", "2"},
                 {"C", "http://c/", "x", "2", "3"}});
    TDirectoryListModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.sort(TDirectoryListModel::colPageRank, Qt::AscendingOrder); // B C A
    // Given in record order A, B, C although the rows now stand B, C, A, so a mix-up of rows and
    // records would show in the status column.
    model.SetStatuses({0, 1, 2}, {"s0", "s1", "s2"});

    // Taking out record 1 turns C from record 2 into record 1. Its row, its status s2 and the
    // record its row leads to must all follow that shift.
    model.RemoveRecord(1); // B
    QCOMPARE(store.Count(), 2);
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"C", "A"}));
    QCOMPARE(Column(model, TDirectoryListModel::colStatus), (QStringList{"s2", "s0"}));
    QCOMPARE(store.Record(model.RecordAt(0)).Title, QStringLiteral("C"));

    Fill(store, {{"D", "http://d/", "x", "0", "4"}});
    model.RecordAppended();
    // A new row shows at the end until the next sort.
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"C", "A", "D"}));
    // Matches A by title and address; C and D hold no letter a in title, address or category.
    model.SetFilterText(QStringLiteral("A"));
    QCOMPARE(Column(model, TDirectoryListModel::colTitle), (QStringList{"A"}));
    // The new title still contains an a, so the record goes on matching the filter and its row
    // stays in place to be read.
    store.Record(0).Title = QStringLiteral("Renamed");
    model.RecordChanged(0);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Renamed"));
}

void TestDirectoryListModel::hugeFieldIsShortenedForShowing()
{
    TDDirectories store;
    // Ten MiB of one character. QByteArray ends its data with a zero byte, so the pointer can
    // serve as the C string that TRow needs.
    const QByteArray huge(10 * 1024 * 1024, 'x');
    Fill(store, {{huge.constData(), "http://a/", "x", "1", "1"}});
    TDirectoryListModel model(store);
    const QString shown = model.index(0, 0).data().toString();
    // The shown text is the first MaxShownCellLength characters plus one for the ellipsis, U+2026.
    QCOMPARE(shown.size(), TDirectoryListModel::MaxShownCellLength + 1);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // The record itself keeps every character.
    QCOMPARE(store.Record(0).Title.size(), huge.size());
}

QTEST_GUILESS_MAIN(TestDirectoryListModel)
#include "tst_directorylistmodel.moc"
