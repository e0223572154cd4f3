// SPDX-License-Identifier: MIT
// Runs twice: against a private audio server with a null sink, and with no
// audio server at all. Each case skips itself in the other setting.
#include "browser/browserwindow.h"
#include "controls/windows.h"
#include "drops.h"
#include "fixture.h"
#include "recorder.h"
#include "shared/sharedroutines.h"
#include "system/names/filenames.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

// A sine tone made by sox.
QString makeWave(TestDir &dir, const QString &name, double seconds, int bits)
{
    const QString path = dir.path(name);
    const int rc =
        QProcess::execute("sox", {"-n", "-b", QString::number(bits), "-e",
                                  bits == 8 ? "unsigned-integer" : "signed-integer", path, "synth",
                                  QString::number(seconds), "sine", "440"});
    return rc == 0 ? path : QString();
}

// Plays a wave as a double-click does, and waits for its end.
SoundEnd playToEnd(const QString &wave)
{
    auto end = std::make_shared<std::optional<SoundEnd>>();
    PlayWave(FilePath::fromText(wave), [end](SoundEnd how) { *end = how; });
    if (!QTest::qWaitFor([&] { return end->has_value(); }, 60000))
        qFatal("the sound %s never ended", qPrintable(wave));
    return **end;
}

} // namespace

class TestSound : public QObject
{
    Q_OBJECT
private slots:
    void playsToTheEnd_data();
    void playsToTheEnd();
    void ignoresInputWhilePlaying();
    void quitAskedWhilePlayingIsCarriedOutAtItsEnd();
    void unplayableFileIsSilent();
    void noSoundCard();
};

// QSKIP must stand in the test function itself to end it.
#define NEED_SOUND(wanted)                                                                         \
    if ((SoundDeviceCount() > 0) != (wanted))                                                      \
    QSKIP((wanted) ? "needs an audio server" : "needs a machine without audio output")

void TestSound::playsToTheEnd_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("name"); // the bytes of the file's name
    QTest::newRow("16-bit PCM") << 16 << QByteArray("tone.wav");
    QTest::newRow("8-bit PCM") << 8 << QByteArray("tone.wav");
    QTest::newRow("32-bit PCM") << 32 << QByteArray("tone.wav");
    QTest::newRow("a name that is not UTF-8") << 16 << QByteArray("w\xE9.wav");
}

void TestSound::playsToTheEnd()
{
    NEED_SOUND(true);
    QFETCH(int, bits);
    QFETCH(QByteArray, name);
    TestDir dir;
    const QString made = makeWave(dir, "tone.wav", 0.6, bits);
    QVERIFY(!made.isEmpty());
    const QByteArray raw = QFile::encodeName(dir.path()) + '/' + name;
    QCOMPARE(rename(QFile::encodeName(made).constData(), raw.constData()), 0);
    const QString wave = DecodeFileName(raw);
    // Returns once the media service has said the sound ended, not at the
    // guard that stands in for a service that never says so.
    QCOMPARE(playToEnd(wave), SoundEnd::PlayedToTheEnd);
}

void TestSound::ignoresInputWhilePlaying()
{
    NEED_SOUND(true);
    TestDir dir;
    const QString wave = makeWave(dir, "tone.wav", 0.5, 16);
    QVERIFY(
        !wave.isEmpty()); // without it nothing plays, and the timer below would outlive the test
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    bool painted = false;
    // With the edit as its context: gone with it, it can never fire into a later test.
    QTimer::singleShot(200, &edit, [&] {
        QTest::keyClicks(&edit, "typed");
        edit.repaint();
        painted = true;
    });
    playToEnd(wave);
    QVERIFY(painted);
    QCOMPARE(edit.text(), QString()); // the keys were ignored, not kept for later
    QTest::keyClicks(&edit, "after");
    QCOMPARE(edit.text(), QString("after"));
}

void TestSound::quitAskedWhilePlayingIsCarriedOutAtItsEnd()
{
    // A drop of a sound and a text file: the sound plays, and Ctrl+Q meanwhile
    // is not lost. The program ends at the sound's end, and the text file
    // that came after it in the drop is never opened.
    NEED_SOUND(true);
    WindowFixture fx;
    Recorder editor(fx.files, "editor");
    fx.useHelpers("", editor.path());
    const QString wave = makeWave(fx.files, "tone.wav", 1.0, 16);
    QVERIFY(!wave.isEmpty());
    BrowserWindow *form = ShowWindow<BrowserWindow>();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QVERIFY(QFile::remove(SettingsFilePath()));
    QVERIFY(DropFiles(form, {wave, fx.files.file("after.txt")}));
    QTRY_VERIFY_WITH_TIMEOUT(InputHeldBySound(), 10000);
    QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(LoadedWindow<BrowserWindow>()); // held until the sound's end
    QTRY_VERIFY_WITH_TIMEOUT(!InputHeldBySound(), 30000);
    QVERIFY(!LoadedWindow<BrowserWindow>());
    QVERIFY(!fx.settingsBytes().isEmpty()); // as a Quit writes them
    QVERIFY(editor.staysIdle());
    QVERIFY(fx.boxes.isEmpty());
}

void TestSound::unplayableFileIsSilent()
{
    WindowFixture fx;
    const QString junk = fx.files.file("junk.wav", "this is not a wave file");
    // Given up on as soon as it is known, not at the guard.
    QCOMPARE(playToEnd(junk), SoundEnd::NotPlayable);
    QCOMPARE(playToEnd(fx.files.path("missing.wav")), SoundEnd::NotRead);
    QVERIFY(fx.boxes.isEmpty());
}

void TestSound::noSoundCard()
{
    NEED_SOUND(false);
    WindowFixture fx;
    Recorder editor(fx.files, "editor");
    fx.writeSettings(("\r\n" + editor.path() + "\r\n\r\n\r\n\r\n\r\n\r\n").toUtf8());
    LoadSettings();
    BrowserWindow *form = ShowWindow<BrowserWindow>();
    const QString a = fx.files.file("SOUNDS/DING.WAV"), b = fx.files.file("SOUNDS/b.wav"),
                  c = fx.files.file("SOUNDS/c.txt");
    QVERIFY(DropFiles(form, {a, b, c}));
    // Once for each dropped wave file; the rest of the drop goes on.
    QCOMPARE(fx.boxes.size(), 2);
    for (const MessageBoxRequest &box : fx.boxes) {
        QCOMPARE(box.text, QString("No Sound Card Detected"));
        QCOMPARE(box.title, QString("The Trawler v1.5"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(editor.waitForArguments(), QStringList{c});
    form->close();
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
