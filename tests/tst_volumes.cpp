// SPDX-License-Identifier: MIT
#include "system/volumes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestVolumes : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void driveText_data();
    void driveText();
    void driveOfPath_data();
    void driveOfPath();
    void orderAndSource();
    void systemVolumes();
    void currentDirectories();
};

void TestVolumes::cleanup()
{
    SetVolumeSource({});
    ResetDriveCurrentDirectories();
}

void TestVolumes::driveText_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("no label") << "/"
                              << ""
                              << "/";
    QTest::newRow("label") << "/media/usb"
                           << "HOLIDAY"
                           << "/media/usb [HOLIDAY]";
    QTest::newRow("label with blanks") << "/mnt/d"
                                       << "MY DISK"
                                       << "/mnt/d [MY DISK]";
    QTest::newRow("mount path with brackets") << "/mnt/a [b]"
                                              << "L"
                                              << "/mnt/a [b] [L]";
}

void TestVolumes::driveText()
{
    QFETCH(QString, mount);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QCOMPARE((Volume{mount, label}).driveText(), text);
    // The round trip: the text gives back the mount path it was made from.
    QCOMPARE(MountPathOfDriveText(text), mount);
}

void TestVolumes::driveOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("under root") << "/home/me"
                                << "/";
    QTest::newRow("mount itself") << "/media/usb"
                                  << "/media/usb";
    QTest::newRow("below mount") << "/media/usb/photos"
                                 << "/media/usb";
    QTest::newRow("prefix is not a component") << "/media/usb2/x"
                                               << "/";
    QTest::newRow("nested mount") << "/media/usb/inner/x"
                                  << "/media/usb/inner";
}

void TestVolumes::driveOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    const QList<Volume> volumes = {{"/", ""}, {"/media/usb", "HOLIDAY"}, {"/media/usb/inner", ""}};
    QCOMPARE(DriveOfPath(path, volumes), drive);
}

void TestVolumes::orderAndSource()
{
    SetVolumeSource([] { return QList<Volume>{{"/mnt/z", ""}, {"/media/a", "A"}, {"/", ""}}; });
    const QList<Volume> volumes = ListVolumes();
    QCOMPARE(volumes.size(), 3);
    QCOMPARE(volumes.at(0).mountPath, QString("/"));
    QCOMPARE(volumes.at(1).mountPath, QString("/media/a"));
    QCOMPARE(volumes.at(2).mountPath, QString("/mnt/z"));
}

void TestVolumes::systemVolumes()
{
    const QList<Volume> volumes = SystemVolumes();
    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.first().mountPath, QString("/"));
    for (const Volume &v : volumes) {
        QVERIFY2(!PathIsOnMount(v.mountPath, "/proc") && !PathIsOnMount(v.mountPath, "/sys") &&
                     !PathIsOnMount(v.mountPath, "/dev"),
                 qPrintable(v.mountPath));
    }
}

void TestVolumes::currentDirectories()
{
    QTemporaryDir usb;
    const QString mount = usb.path();
    SetVolumeSource([mount] { return QList<Volume>{{"/", ""}, {mount, ""}}; });
    // At first: the working directory on its own drive, the mount path elsewhere.
    QCOMPARE(DriveCurrentDirectory(mount), mount);
    QCOMPARE(DriveCurrentDirectory(DriveOfPath(ProgramCurrentDirectory().text(), ListVolumes())),
             ProgramCurrentDirectory().text());
    QDir(mount).mkdir("photos");
    SetDriveCurrentDirectory(mount, mount + "/photos");
    QCOMPARE(DriveCurrentDirectory(mount), mount + "/photos");
    // A remembered directory that has gone gives way to the drive's root.
    QDir(mount).rmdir("photos");
    QCOMPARE(DriveCurrentDirectory(mount), mount);
}

QTEST_APPLESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
