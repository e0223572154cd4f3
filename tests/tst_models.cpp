// SPDX-License-Identifier: MIT
// The list models that grow by batches: for them the insert signals and
// their row ranges are the behaviour, so each change is checked by Qt's
// model tester and by a spy on the ranges it announced.
#include "controls/namelistmodel.h"
#include "controls/pathlistmodel.h"
#include "system/names/filenames.h"
#include "system/names/nameorder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// The (first, last) of every rowsInserted the spy has seen.
QList<QPair<int, int>> ranges(const QSignalSpy &spy)
{
    QList<QPair<int, int>> out;
    for (const QList<QVariant> &signal : spy)
        out.append({signal.at(1).toInt(), signal.at(2).toInt()});
    return out;
}

NameList names(std::initializer_list<QByteArray> list)
{
    NameList out;
    for (const QByteArray &name : list)
        out.append(name);
    return out;
}

void stage(PathListModel &model, const QByteArray &directory,
           std::initializer_list<QByteArray> list)
{
    model.stage(FilePath::fromLocalBytes(directory), std::make_shared<const NameList>(names(list)));
}

} // namespace

class TestModels : public QObject
{
    Q_OBJECT
private slots:
    void pathListGrowsByCommittedBatches();
    void pathListJoinsWithOneSeparatorAndKeepsBytes();
    void pathListClearGivesEverythingBack();
    void pathListHoldsLongNamesAcrossSlices();
    void nameListTakesBlocksAndResets();
    void nameListPlacesNamesAcrossItsBlocks();
};

void TestModels::pathListGrowsByCommittedBatches()
{
    PathListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    stage(model, "/a", {"1", "2"});
    stage(model, "/b", {}); // nothing staged, nothing announced
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.size(), 2);
    QCOMPARE(model.path(0), QString()); // not shown yet
    model.commit();
    model.commit(); // nothing new: no signal
    stage(model, "/b", {"3"});
    stage(model, "/c", {"4", "5", "6"});
    model.commit();
    // A big folder goes in by slices: each slice takes its own names.
    const auto big = std::make_shared<const NameList>(names({"x1", "x22", "x333", "x4444"}));
    model.stage(FilePath::fromLocalBytes("/d"), big, 0, 1);
    model.stage(FilePath::fromLocalBytes("/d"), big, 1, 2);
    model.commit();
    model.stage(FilePath::fromLocalBytes("/d"), big, 3);
    model.commit();
    QCOMPARE(ranges(inserted), (QList<QPair<int, int>>{{0, 1}, {2, 5}, {6, 8}, {9, 9}}));
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.path(5), QString("/c/6"));
    QCOMPARE(model.index(3).data().toString(), QString("/c/4"));
    QCOMPARE(model.path(6), QString("/d/x1"));
    QCOMPARE(model.path(7), QString("/d/x22"));
    QCOMPARE(model.path(8), QString("/d/x333"));
    QCOMPARE(model.path(9), QString("/d/x4444"));
}

void TestModels::pathListJoinsWithOneSeparatorAndKeepsBytes()
{
    // A search from the root prefixes its own files with "/" alone; names
    // equal but for case keep their order; a name that is not UTF-8 keeps
    // its bytes in the path and shows with a replacement mark.
    PathListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    stage(model, "/", {"A.txt", "a.txt"});
    stage(model, "/home/user", {"notes", "caf\xE9.txt", "two\nlines"});
    model.commit();
    QCOMPARE(model.path(0), QString("/A.txt"));
    QCOMPARE(model.path(1), QString("/a.txt"));
    QCOMPARE(model.path(2), QString("/home/user/notes"));
    QCOMPARE(EncodeFileName(model.path(3)), QByteArray("/home/user/caf\xE9.txt"));
    QCOMPARE(model.index(3).data().toString(), QString("/home/user/caf\uFFFD.txt"));
    // A line feed is drawn as its escape, not as the end of the row's text.
    QCOMPARE(model.path(4), QString("/home/user/two\nlines"));
    QCOMPARE(model.index(4).data().toString(), QString("/home/user/two\\nlines"));
    QCOMPARE(model.path(5), QString());
    QCOMPARE(model.path(-1), QString());
}

void TestModels::pathListClearGivesEverythingBack()
{
    PathListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    stage(model, "/a", {"1", "2"});
    model.commit();
    stage(model, "/a", {"3"}); // staged, never shown
    model.clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.size(), 0);
    // A list cleared grows again from its first row.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    stage(model, "/z", {"9"});
    model.commit();
    QCOMPARE(ranges(inserted), (QList<QPair<int, int>>{{0, 0}}));
    QCOMPARE(model.path(0), QString("/z/9"));
}

void TestModels::pathListHoldsLongNamesAcrossSlices()
{
    // Names of the longest length a folder allows, some megabytes of them,
    // in two slices of one listing: each row keeps its own name.
    PathListModel model;
    auto held = std::make_shared<NameList>();
    NameList &longNames = *held;
    const int count = 9000; // about 2.2 MB of names
    for (int i = 0; i < count; ++i) {
        QByteArray name = QByteArray::number(i) + '.';
        name += QByteArray(255 - name.size(), char('a' + i % 26));
        longNames.append(name);
    }
    model.stage(FilePath::fromLocalBytes("/long"), held, 0, 5000);
    model.stage(FilePath::fromLocalBytes("/long"), held, 5000);
    stage(model, "/after", {"x"});
    model.commit();
    QCOMPARE(model.rowCount(), count + 1);
    for (int row : {0, 4111, 4112, 4113, 4999, 5000, 8224, 8225, count - 1})
        QCOMPARE(EncodeFileName(model.path(row)), "/long/" + longNames.bytes(row).toByteArray());
    QCOMPARE(model.path(count), QString("/after/x"));
}

void TestModels::nameListTakesBlocksAndResets()
{
    // Rows cut into blocks elsewhere (as beside the window) and set whole:
    // one reset, every row where it was cut, an empty block dropped, and
    // names placed afterwards land in their sorted place.
    NameListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const int count = int(NameListModel::BlockSize) * 2 + 5;
    NameListModel::Blocks blocks;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("n%1").arg(2 * i, 6, 10, QChar('0'));
        NameListModel::AppendName(blocks, name);
        expected << name;
    }
    QCOMPARE(blocks.size(), size_t(3));
    blocks.insert(blocks.begin() + 1, QStringList());
    model.setNames(std::move(blocks));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), count);
    QCOMPARE(model.names(), expected);
    for (int row : {0, int(NameListModel::BlockSize) - 1, int(NameListModel::BlockSize), count - 1})
        QCOMPARE(model.name(row), expected.at(row));
    QCOMPARE(model.name(count), QString());

    const QString between =
        QString("n%1").arg(2 * int(NameListModel::BlockSize) + 1, 6, 10, QChar('0'));
    QVERIFY(model.placeName(between, true));
    QCOMPARE(ranges(inserted), (QList<QPair<int, int>>{{int(NameListModel::BlockSize) + 1,
                                                        int(NameListModel::BlockSize) + 1}}));
    QCOMPARE(model.rowOfName(between), int(NameListModel::BlockSize) + 1);

    model.setNames(QStringList{"x"});
    model.clear();
    QCOMPARE(reset.count(), 3);
    QCOMPARE(model.rowCount(), 0);
}

void TestModels::nameListPlacesNamesAcrossItsBlocks()
{
    // Names inserted and taken out in a list of several blocks, side by side
    // with one plain sorted list: the same rows, each change announced at
    // its row, as blocks split (a run of names into the first) and empty
    // (every name of a stretch taken out), then at random.
    NameListModel model;
    const int block = int(NameListModel::BlockSize);
    auto nameOf = [](int n) { return QString("n%1").arg(n, 6, 10, QChar('0')); };
    QStringList expected;
    for (int i = 0; i < 5 * block / 2; ++i)
        expected << nameOf(4 * i);
    model.setNames(expected);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    auto place = [&](int n, bool listed) {
        const QString name = nameOf(n);
        const qsizetype at = SortedPlace(expected, name);
        const bool there = at < expected.size() && expected.at(at) == name;
        QCOMPARE(model.placeName(name, listed), there != listed);
        if (there == listed)
            return;
        const QList<QVariant> &told = (listed ? inserted : removed).constLast();
        QCOMPARE(told.at(1).toInt(), int(at));
        QCOMPARE(told.at(2).toInt(), int(at));
        if (listed)
            expected.insert(at, name);
        else
            expected.remove(at);
        QCOMPARE(model.rowOfName(name), listed ? int(at) : -1);
    };
    for (int n = 0; n < 4 * block; ++n) // the first block takes three times its names
        place(n, true);
    QCOMPARE(model.names(), expected);
    for (int n = block; n < 6 * block; ++n) // whole blocks emptied
        place(n, false);
    QCOMPARE(model.names(), expected);
    // Qt's tester too, which looks at much of the model at every change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    quint32 seed = 1;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int step = 0; step < 1000; ++step)
        place(int(next() % quint32(12 * block)), next() % 2 == 0);
    QCOMPARE(model.names(), expected);
    QCOMPARE(model.rowCount(), int(expected.size()));
    for (int row : {0, int(expected.size()) / 2, int(expected.size()) - 1})
        QCOMPARE(model.name(row), expected.at(row));
    QCOMPARE(model.name(int(expected.size())), QString());
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
