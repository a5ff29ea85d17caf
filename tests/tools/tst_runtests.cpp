// The test command's own outcome: which builds it makes and runs, its exit
// status and its last lines. A copy of tools/run-tests.sh runs in a tree of
// its own, with stand-ins for cmake, ctest and the virtual display on PATH
// that fail the steps a row names. Every package counts as present, so
// nothing is installed; apt-get and sudo only record that they were called.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPassed = QStringLiteral("run-tests.sh: every build passed");
const QString kPlainFailed = QStringLiteral("run-tests.sh: the plain build (build-tests) failed");
const QString kSanitizedFailed = QStringLiteral("run-tests.sh: the sanitized build (build-asan) failed");

// The steps of one tree, as the stand-ins record them.
QStringList stepsOf(const QString& tree)
{
    return {"configure " + tree, "build " + tree, "suite " + tree};
}

// A stand-in that works out its step, records it and fails when the row
// names it among the failing steps.
QByteArray standIn(const QByteArray& findStep)
{
    return "#!/bin/sh\n" + findStep
        + "\necho \"$step\" >> \"$Q9_STEP_LOG\"\n"
          "case \",$Q9_FAILING_STEPS,\" in *\",$step,\"*) exit 1 ;; esac\n"
          "exit 0\n";
}

struct Tool {
    const char* name;
    QByteArray script;
};

QList<Tool> tools()
{
    return {
        // "cmake -S . -B DIR ..." configures DIR, "cmake --build DIR ..." builds it.
        {"cmake", standIn("if [ \"$1\" = --build ]; then\n"
                          "  step=\"build $2\"\n"
                          "else\n"
                          "  while [ \"$1\" != -B ]; do shift; done\n"
                          "  step=\"configure $2\"\n"
                          "  mkdir -p \"$2\"\n"
                          "fi")},
        {"ctest", standIn("step=\"suite $(basename \"$PWD\")\"")},
        // Runs the command it is given, without a display.
        {"xvfb-run", "#!/bin/sh\n"
                     "while :; do\n"
                     "  case \"$1\" in\n"
                     "    -a) shift ;;\n"
                     "    -s) shift 2 ;;\n"
                     "    *) break ;;\n"
                     "  esac\n"
                     "done\n"
                     "exec \"$@\"\n"},
        {"dpkg", "#!/bin/sh\nexit 0\n"},
        {"apt-get", standIn("step=\"apt-get $*\"")},
        {"sudo", standIn("step=\"sudo $*\"")},
    };
}

}

class TestRunTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outcomeNamesTheFailedBuilds_data();
    void outcomeNamesTheFailedBuilds();

private:
    QTemporaryDir m_standIns;
};

void TestRunTests::initTestCase()
{
    QVERIFY(m_standIns.isValid());
    for (const Tool& tool : tools()) {
        QFile file(m_standIns.filePath(tool.name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(tool.script), tool.script.size());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

void TestRunTests::outcomeNamesTheFailedBuilds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("failingSteps");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lastLines");

    const QStringList plain = stepsOf("build-tests");
    const QStringList sanitized = stepsOf("build-asan");
    QTest::newRow("both pass") << QStringList{} << QStringList{} << 0 << plain + sanitized << QStringList{kPassed};
    // The sanitized build runs all the same.
    QTest::newRow("plain suite fails") << QStringList{} << QStringList{"suite build-tests"} << 1
                                       << plain + sanitized << QStringList{kPlainFailed};
    QTest::newRow("plain build fails") << QStringList{} << QStringList{"build build-tests"} << 1
                                       << plain.mid(0, 2) + sanitized << QStringList{kPlainFailed};
    QTest::newRow("sanitized suite fails") << QStringList{} << QStringList{"suite build-asan"} << 1
                                           << plain + sanitized << QStringList{kSanitizedFailed};
    QTest::newRow("sanitized configuration fails") << QStringList{} << QStringList{"configure build-asan"} << 1
                                                   << plain + sanitized.mid(0, 1) << QStringList{kSanitizedFailed};
    QTest::newRow("both suites fail") << QStringList{} << QStringList{"suite build-tests", "suite build-asan"} << 1
                                      << plain + sanitized << QStringList{kPlainFailed, kSanitizedFailed};
    QTest::newRow("plain build only") << QStringList{"plain"} << QStringList{} << 0 << plain << QStringList{kPassed};
    QTest::newRow("sanitized build only") << QStringList{"sanitized"} << QStringList{} << 0 << sanitized
                                          << QStringList{kPassed};
    QTest::newRow("sanitized build only, failing") << QStringList{"sanitized"} << QStringList{"suite build-asan"} << 1
                                                   << sanitized << QStringList{kSanitizedFailed};
    QTest::newRow("unknown argument") << QStringList{"both"} << QStringList{} << 2 << QStringList{}
                                      << QStringList{"usage: bash tools/run-tests.sh [plain|sanitized]"};
}

void TestRunTests::outcomeNamesTheFailedBuilds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, failingSteps);
    QFETCH(int, exitCode);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lastLines);

    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    QVERIFY(QDir(tree.path()).mkdir("tools"));
    QVERIFY(QFile::copy(Q9_RUN_TESTS_SCRIPT, tree.filePath("tools/run-tests.sh")));
    const QString stepLog = tree.filePath("steps");

    QProcess run;
    run.setWorkingDirectory(tree.path());
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", m_standIns.path() + ':' + environment.value("PATH"));
    environment.insert("Q9_STEP_LOG", stepLog);
    environment.insert("Q9_FAILING_STEPS", failingSteps.join(','));
    // The script's folder for the display's runtime files lands in the tree.
    environment.insert("TMPDIR", tree.path());
    run.setProcessEnvironment(environment);
    run.start("bash", QStringList{"tools/run-tests.sh"} + arguments);
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());

    QFile log(stepLog);
    const QStringList recorded = log.open(QIODevice::ReadOnly)
        ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
        : QStringList{};
    QCOMPARE(recorded, steps);
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == exitCode, qPrintable(QString::number(run.exitCode()) + ":\n" + output));
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
    if (exitCode != 0)
        QVERIFY2(!output.contains(kPassed), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestRunTests)
#include "tst_runtests.moc"
