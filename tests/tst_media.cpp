// SPDX-License-Identifier: MIT
#include "controls/mediaplayer.h"
#include "fixture.h"
#include "shared/sharedroutines.h"
#include "system/names/filenames.h"
#include "system/programs/mediacontrol.h"

#include <QProcess>
#include <QTest>
#include <QVideoWidget>

namespace {

/// A back end that plays nothing and records what it was asked.
class FakeBackend : public MediaBackend
{
public:
    // Both results start as MediaOk. A test that wants a failure changes one before it moves the
    // object into the control, because its pointer is empty after that.
    int openResult = MediaOk;
    int playResult = MediaOk;
    // Not owned, so the list must outlive the back end: commands() declares its list before the
    // control, and the shared control is given m_log, which lives as long as the test object.
    QStringList *log;

    explicit FakeBackend(QStringList *l) : log(l) {}
    // The entry is written before the result is returned, so a refused open still shows in the
    // log. A command missing from the log never got as far as the back end.
    int open(const QString &path) override
    {
        log->append("open " + path);
        return openResult;
    }
    int play() override
    {
        log->append("play");
        return playResult;
    }
    void close() override { log->append("close"); }
};

// Null when no visible top-level video window has exactly this title. A closed window is hidden
// and no longer matches, even if the object still exists.
QVideoWidget *videoWindow(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *video = qobject_cast<QVideoWidget *>(w);
            video && video->isVisible() && video->windowTitle() == title)
            return video;
    }
    return nullptr;
}

} // namespace

class TestMedia : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and every data row. The shared control outlives
    // them, so without this a later test would meet the back end of an earlier one.
    void cleanup() { SharedMediaControl().setBackend({}); }
    void commands_data();
    void commands();
    void errorTexts();
    void secondFileTakesTheAlias();
    void fileThatCannotBeOpened();
    void fileThatOpensButCannotPlay();
    void realVideo();
    void realBackendRejectsWhatItCannotLoad();

private:
    QStringList m_log;
};

// Each row gives the commands to send, the result expected for each at the same index, and the
// calls that should reach the back end. Commands the control turns down itself add nothing to the
// calls.
void TestMedia::commands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("open, play, close")
        << QStringList{"open /v/a b.avi alias file", "play file ", "close file"}
        << QList<int>{MediaOk, MediaOk, MediaOk} << QStringList{"open /v/a b.avi", "play", "close"};
    // The second open is answered without asking the back end, so only the first path is logged.
    QTest::newRow("alias in use") << QStringList{"open /v/a.avi alias file",
                                                 "open /v/b.avi alias file"}
                                  << QList<int>{MediaOk, MediaAliasInUse}
                                  << QStringList{"open /v/a.avi"};
    QTest::newRow("nothing open") << QStringList{"close file", "play file "}
                                  << QList<int>{MediaNotOpen, MediaNotOpen} << QStringList{};
    QTest::newRow("other alias") << QStringList{"open /v/a.avi alias file", "play movie"}
                                 << QList<int>{MediaOk, MediaNotOpen}
                                 << QStringList{"open /v/a.avi"};
    // The last "alias" splits path from name: the path keeps its line feed and its own word
    // "alias", the keyword matches in capitals, and blanks around both parts are dropped.
    QTest::newRow("path with a line feed, blanks and the word alias")
        << QStringList{"open /v/one\ntwo alias b.avi   ALIAS  file  "} << QList<int>{MediaOk}
        << QStringList{"open /v/one\ntwo alias b.avi"};
    // Thousands of blanks: one pass, not a search through every split.
    const QString blanks(3000, u' ');
    QTest::newRow("many blanks, no alias name")
        << QStringList{"open" + blanks + "x" + blanks + "alias" + blanks}
        << QList<int>{MediaUnknownCommand} << QStringList{};
    QTest::newRow("many blanks") << QStringList{"open" + blanks + "x" + blanks + "alias" + blanks +
                                                "file" + blanks}
                                 << QList<int>{MediaOk} << QStringList{"open x"};
    // Here "alias" follows "open" directly, leaving nothing between them to be a path.
    QTest::newRow("no path") << QStringList{"open alias file", "open  alias"}
                             << QList<int>{MediaUnknownCommand, MediaUnknownCommand}
                             << QStringList{};
    QTest::newRow("unknown") << QStringList{"rewind file", "open"}
                             << QList<int>{MediaUnknownCommand, MediaUnknownCommand}
                             << QStringList{};
}

void TestMedia::commands()
{
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, results);
    QFETCH(QStringList, calls);
    QStringList log;
    // A fresh control for each row, so an alias left open by one row cannot make the next answer
    // MediaAliasInUse.
    MediaControl mci(std::make_unique<FakeBackend>(&log));
    for (int i = 0; i < commands.size(); ++i)
        QCOMPARE(mci.sendString(commands.at(i)), results.at(i));
    // Compared while the control still lives, so whatever its destruction may log is not counted.
    QCOMPARE(log, calls);
}

void TestMedia::errorTexts()
{
    for (int code : {MediaUnknownCommand, MediaNotOpen, MediaCannotOpen, MediaFileNotFound,
                     MediaCannotPlay, MediaAliasInUse}) {
        const QString text = MediaControl::errorString(code);
        QVERIFY(!text.isEmpty() && !text.startsWith("Unknown media error"));
    }
    // A code without a text of its own still shows its number.
    QVERIFY(MediaControl::errorString(12345).contains("12345"));
}

void TestMedia::secondFileTakesTheAlias()
{
    WindowFixture fx;
    SharedMediaControl().setBackend(std::make_unique<FakeBackend>(&m_log));
    // m_log is shared by the tests and may hold earlier entries. Clearing it after the back end is
    // set makes the comparison start at the first PlayMedia.
    m_log.clear();
    PlayMedia(FilePath::fromText("/v/first.avi"));
    PlayMedia(FilePath::fromText("/v/second.avi"));
    QVERIFY(fx.boxes.isEmpty());
    QCOMPARE(m_log,
             (QStringList{"open /v/first.avi", "play", "close", "open /v/second.avi", "play"}));
    QCOMPARE(SharedMediaControl().openAlias(), QString("file"));
}

void TestMedia::fileThatCannotBeOpened()
{
    WindowFixture fx;
    auto backend = std::make_unique<FakeBackend>(&m_log);
    backend->openResult = MediaCannotOpen;
    SharedMediaControl().setBackend(std::move(backend));
    m_log.clear();
    PlayMedia(FilePath::fromText("/v/broken.avi"));
    // The first open fails silently; the close and the play each show their error.
    QCOMPARE(m_log, QStringList{"open /v/broken.avi"});
    QCOMPARE(fx.boxes.size(), 2);
    for (const MessageBoxRequest &box : fx.boxes) {
        QCOMPARE(box.title, QString("Error"));
        // Both boxes say "not open" and neither says "cannot open": the failed open never took the
        // alias, so the close and the play find nothing under it.
        QCOMPARE(box.text, MediaControl::errorString(MediaNotOpen));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TestMedia::fileThatOpensButCannotPlay()
{
    WindowFixture fx;
    auto backend = std::make_unique<FakeBackend>(&m_log);
    backend->playResult = MediaCannotPlay;
    SharedMediaControl().setBackend(std::move(backend));
    PlayMedia(FilePath::fromText("/v/silent.avi"));
    QCOMPARE(fx.boxes.size(), 1);
    QCOMPARE(fx.boxes.first().text, MediaControl::errorString(MediaCannotPlay));
    // Only the play failed, so the alias stays taken.
    QCOMPARE(SharedMediaControl().openAlias(), QString("file"));
}

void TestMedia::realVideo()
{
    WindowFixture fx;
    const QString avi = fx.files.path("clip one.avi");
    // Fifty frames at 25 a second make a two-second clip. execute() waits for the program to end
    // and returns a negative number if it cannot start or crashes, so 0 means the file was
    // written.
    const int rc = QProcess::execute(
        "gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=50", "!",
                           "video/x-raw,width=160,height=120,framerate=25/1", "!", "jpegenc", "!",
                           "avimux", "!", "filesink", "location=" + avi});
    QCOMPARE(rc, 0);
    SharedMediaControl().setBackend(CreatePlayerBackend());
    PlayMedia(FilePath::fromText(avi));
    // The window appears only after the event loop has run, so this polls instead of checking
    // once.
    QTRY_VERIFY(videoWindow("clip one.avi") != nullptr);
    // The message can be evaluated even when the check passes, so it calls first() only when there
    // is a box.
    QVERIFY2(fx.boxes.isEmpty(), fx.boxes.isEmpty() ? "" : qPrintable(fx.boxes.first().text));
    // Closing the window stops the video; the alias stays open, and the
    // next video takes its place.
    videoWindow("clip one.avi")->close();
    QCOMPARE(SharedMediaControl().openAlias(), QString("file"));
    PlayMedia(FilePath::fromText(avi));
    QVERIFY(fx.boxes.isEmpty());
    QTRY_VERIFY(videoWindow("clip one.avi") != nullptr);
    videoWindow("clip one.avi")->close();

    // A name with a line feed, and one that is not UTF-8, reach the player.
    const QByteArray raw = QFile::encodeName(fx.files.path("clip\ntwo\xE9.avi"));
    // The C call takes the names as raw bytes, with no conversion from text on the way. The title
    // then shows U+FFFD for the byte that is not UTF-8.
    QCOMPARE(rename(QFile::encodeName(avi).constData(), raw.constData()), 0);
    PlayMedia(FilePath::fromLocalBytes(raw));
    QTRY_VERIFY(videoWindow("clip\\ntwo\uFFFD.avi") != nullptr); // the title on one line
    QVERIFY2(fx.boxes.isEmpty(), fx.boxes.isEmpty() ? "" : qPrintable(fx.boxes.first().text));
}

void TestMedia::realBackendRejectsWhatItCannotLoad()
{
    WindowFixture fx;
    const QString junk = fx.files.file("junk.avi", QByteArray(4096, 'x'));
    const QString none = fx.files.path("none.avi");
    SharedMediaControl().setBackend(CreatePlayerBackend());
    // An open answers at once only for a file made ready beside the window.
    QCOMPARE(SharedMediaControl().sendString("open " + junk + " alias file"), int(MediaCannotOpen));
    for (const auto &[path, error] :
         {std::pair{junk, int(MediaCannotOpen)}, std::pair{none, int(MediaFileNotFound)}}) {
        bool ready = false;
        // The callback writes to a local of this loop pass, so the wait below must see it run
        // before the pass ends.
        SharedMediaControl().backend()->prepare(path, [&ready] { ready = true; });
        QVERIFY(!ready); // told in a later turn
        QTRY_VERIFY(ready);
        // Once prepared, the open tells the two cases apart: junk exists but is no video, while
        // none.avi was never created.
        QCOMPARE(SharedMediaControl().sendString("open " + path + " alias file"), error);
    }
    QVERIFY(SharedMediaControl().openAlias().isEmpty());
    PlayMedia(FilePath::fromText(junk));
    QTRY_COMPARE(fx.boxes.size(), 2); // the close, then the play
}

// A full QApplication is needed here, since the tests open widgets and search the top-level
// windows.
QTEST_MAIN(TestMedia)
#include "tst_media.moc"
