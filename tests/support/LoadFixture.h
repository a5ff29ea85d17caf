#pragma once

// A main window connected to a simulated Q9 on a pseudo-terminal (listed as
// "/dev/ttyUSB0"), with a firmware folder of the test's own, for the tests
// that load firmware through the send buttons.

#include "AttachQ9.h"
#include "ClockSpeed.h"
#include "FirmwareFiles.h"
#include "LoadWindowWatcher.h"
#include "ModalDriver.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

class LoadFixture {
public:
    using Item = q9sim::Item;
    using Mode = q9sim::Mode;
    using LoaderProtocol = q9sim::LoaderProtocol;
    using LoadTarget = q9sim::LoadTarget;

    // Once per test program, before anything else.
    static void prepare()
    {
        QVERIFY(TestStartup::prepare());
        Window1::instance();
        Clock::setSpeedupForTests(ClockSpeed::kWaits, ClockSpeed::kLimits);
    }

    Window1* w() const { return Window1::instance(); }
    q9sim::Q9Simulator& sim() { return *m_sim; }

    // The verbose trace of a block sent: the MCU's block is shown once, with
    // "0x", the SVGA's and FPGA's at every send, without.
    static QString sendTrace(const QByteArray& block, bool mcu)
    {
        return QStringLiteral("Send ") + QString::number(block.size()) + (mcu ? QStringLiteral(" bytes 0x") : QStringLiteral(" bytes "))
            + QString::fromLatin1(block.toHex().toUpper());
    }

    // A fresh device and folder, the port open, settings as a new user's.
    void start()
    {
        m_sim = std::make_unique<q9sim::Q9Simulator>();
        QVERIFY(m_sim->start());
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        Globals::m_FolderPath = m_folder->path() + '/';
        Globals::m_Verbose = false;
        Globals::m_AdvancedMode = false;
        Globals::m_cancelling = false;
        Globals::m_UpdateStatusField = false;
        Globals::m_FirmwareStatus = "Unknown";
        Globals::m_dwMcuVersion = 0;
        Globals::m_PortCheck = false;
        QVERIFY(attachQ9AsTtyUSB0(w(), m_sim->slavePath()));
        w()->SetAdvancedControls(false);
    }

    // start() with a Q9 without an SVGA, so that the MCU is the only item a
    // load sends: MCU 01.36, and the revision given once a load has ended.
    void startWithMcuOnly(int revisionAfterLoad)
    {
        start();
        m_sim->setSvgaPresent(false);
        m_sim->setRevision(Item::Mcu, 136);
        setUpLoader([revisionAfterLoad](LoaderProtocol& l) { l.setRevisionAfterLoad(Item::Mcu, revisionAfterLoad); });
    }

    void stop()
    {
        if (QTest::currentTestFailed())
            qInfo().noquote() << "The status log showed:\n" + w()->StatusField->toPlainText();
        w()->Serial1->close();
        m_sim.reset();
        m_folder.reset();
        SerialPort::clearExtraPorts();
        Globals::m_Verbose = false;
        Globals::m_AdvancedMode = false;
    }

    // True from the moment the program reads the revisions of a device that
    // stays in its boot loader: an MCU load has ended there, or the boot
    // loader has heard a revision query. It gives no revision, so a test can let the
    // reading's time-outs pass quickly (ClockSpeed::LimitsWhile): the outcome
    // is the same whatever the boot loader answers.
    std::function<bool()> readingABootLoader()
    {
        return [this, from = qsizetype(0), reading = false]() mutable {
            if (reading)
                return true;
            const QByteArray wire = m_sim->receivedBytes();
            if (m_sim->mode() != Mode::BootLoader) {
                from = wire.size();
                return false;
            }
            reading = wire.indexOf("#RVM;", from) >= 0 || loadWindowShows("Waiting 20 seconds for reset to complete");
            return reading;
        };
    }

    // The open load window's log holds the line.
    static bool loadWindowShows(const QString& line)
    {
        const LoadWindow* load = LoadWindow::existing();
        return load && load->ActivityLog->toPlainText().contains(line);
    }

    QString folder() const { return m_folder->path() + '/'; }
    void writeFile(const QString& name, const QByteArray& bytes) { QVERIFY(FirmwareFiles::write(folder() + name, bytes)); }

    // The folder scan and the version check, as "Check Versions Now" does.
    void checkVersions()
    {
        w()->Checklocalfiles();
        w()->CheckQ9Version();
        // Quiet, as after a device test: no beep, no release notes.
        w()->mStartup = true;
        w()->CheckNewVersion();
        w()->mStartup = false;
        w()->StatusField->clear();
        m_sim->clearReceived();
        m_sim->clearSent();
    }

    // The main log's lines without their time stamps.
    QStringList mainLog() const
    {
        QStringList lines = w()->StatusField->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.mid(9);
        return lines;
    }

    // What the simulator's load protocols received, read under its lock.
    QList<QByteArray> blocks(LoadTarget target)
    {
        QList<QByteArray> list;
        m_sim->withLoader([&](LoaderProtocol& l) { list = l.blocks(target); });
        return list;
    }
    QByteArray memory(LoadTarget target, quint32 address, qsizetype length)
    {
        QByteArray bytes;
        m_sim->withLoader([&](LoaderProtocol& l) { bytes = l.memory(target, address, length); });
        return bytes;
    }
    QByteArray receivedFpgaImage(int index)
    {
        QByteArray bytes;
        m_sim->withLoader([&](LoaderProtocol& l) { bytes = l.fpgaImage(index); });
        return bytes;
    }
    void setUpLoader(const std::function<void(LoaderProtocol&)>& set) { m_sim->withLoader(set); }

    // The whole block a loader sends: the bytes given and the checksum.
    static QByteArray withChecksum(const QByteArray& bytes)
    {
        unsigned sum = 0;
        for (char c : bytes)
            sum += static_cast<unsigned char>(c);
        return bytes + char((256 - sum % 256) % 256);
    }
    static QByteArray mcuFinalBlock() { return QByteArray::fromHex("FFFFFFF5") + QByteArray(128, char(0xFF)) + char(0x8E); }
    static QByteArray svgaFinalBlock() { return QByteArray::fromHex("FFFFFF8F") + QByteArray(512, char(0xFF)) + char(0x74); }
    static QByteArray fpgaFinalBlock() { return QByteArray::fromHex("FFFF") + QByteArray(528, 0) + char(0x02); }

    // The wanted lines stand in lines in this order, others between them.
    static bool containsInOrder(const QStringList& lines, const QStringList& wanted)
    {
        qsizetype at = 0;
        for (const QString& line : wanted) {
            at = lines.indexOf(line, at);
            if (at < 0)
                return false;
            ++at;
        }
        return true;
    }
    // The three lines after a cancelled item ("Q9" for the MCU).
    static QStringList cancelledLines(const QString& item)
    {
        return {item + " firmware load was cancelled.", "Turn Q9 off and back on to reset.",
                "The Q9 may remain in bootloader state until firmware  is loaded."};
    }

    // Rows of a block that never gets through: "silent", refused ten times
    // or never answered, for neverAccepting().
    static void neverAcceptedRows()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("ten refusals") << false;
        QTest::newRow("no answer") << true;
    }
    void neverAccepting(int block, bool silent)
    {
        setUpLoader([=](LoaderProtocol& l) {
            if (silent)
                l.goSilentAtBlock(block);
            else
                l.refuseBlock(block);
        });
    }
    // Rows of a firmware file changed on the disk while it loads, for
    // changeDuringLoad(): "onDisk" the bytes written over the file in place
    // (its length then theirs), "removed" the file deleted instead, and
    // "atBlock" the data blocks the device has taken when it happens; -1 is
    // once the file's check is over, before any block. checked is the file
    // as loaded, other one of the same layout and length, and blocks the
    // number of its data blocks.
    static void diskChangeRows(const QByteArray& checked, const QByteArray& other, int blocks)
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("atBlock");
        // From 60 % of the file on, the other file: a newer release copied over it.
        const qsizetype from = checked.size() * 6 / 10;
        const QByteArray mixed = checked.left(from) + other.mid(from);
        QTest::newRow("rewritten in place after the check") << mixed << false << -1;
        QTest::newRow("removed after the check") << QByteArray() << true << -1;
        QTest::newRow("rewritten in place during the blocks") << mixed << false << blocks / 4;
        QTest::newRow("removed during the blocks") << QByteArray() << true << blocks / 4;
        QTest::newRow("cut to half during the blocks") << checked.left(checked.size() / 2) << false << blocks / 4;
    }
    // checked tells when the file's check is over.
    void changeDuringLoad(LoadWindowWatcher& watcher, LoadTarget target, const std::function<bool()>& checked,
                          const QString& name, const QByteArray& onDisk, bool removed, int atBlock)
    {
        watcher.duringLoad(
            [=, this] { return atBlock < 0 ? checked() && blocks(target).isEmpty() : blocks(target).size() >= atBlock; },
            [=, this] {
                QFile file(folder() + name);
                if (removed) {
                    QVERIFY(file.remove());
                    return;
                }
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write(onDisk), onDisk.size());
                QVERIFY(file.resize(onDisk.size()));
            });
    }

    // Rows of the answer to the cancel question: "reply", for answerWith().
    static void cancelReplyRows()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("Yes") << "Yes";
        QTest::newRow("No") << "No";
    }
    // Answers a message box with the button of that caption.
    static void answerWith(QMessageBox* box, const QString& caption)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption)
                b->click();
    }

    // Presses a send button as the user would; it must be enabled.
    static void press(QPushButton* button)
    {
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        button->click();
    }

private:
    std::unique_ptr<q9sim::Q9Simulator> m_sim;
    std::unique_ptr<QTemporaryDir> m_folder;
};
