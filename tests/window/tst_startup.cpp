#include "app/App.h"
#include "app/FileTypes1.h"
#include "app/Globals.h"
#include "ui/main/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

class TestProgramStartup : public QObject {
    Q_OBJECT
private slots:
    void fileTypesAreRegisteredBeforeTheApplication();
    void helpFolderIsFoundBesideTheProgramFromAnyWorkingFolder();
    void restoreFilterOffersOnlyConfigurationFiles();
    void accessorReturnsOneWindowUntilItCloses();
};

void TestProgramStartup::fileTypesAreRegisteredBeforeTheApplication()
{
    // Registered in main() before the application object exists.
    QCOMPARE(FileTypes1::pQ9Config.name, QString("Q9 Configuration File"));
    QCOMPARE(FileTypes1::pQ9Config.extension, QString("Q9Config"));
    QCOMPARE(FileTypes1::pQ9Config.macType, QString("ttxt"));
    QCOMPARE(FileTypes1::pWindowsQ9Config.name, QString("Windows Q9 Config File"));
    QCOMPARE(FileTypes1::pWindowsQ9Config.macType, QString("????"));
    QCOMPARE(FileTypes1::pWindowsQ9Config.macCreator, QString("Q9U1"));
    QCOMPARE(FileTypes1::All(), QString("Q9 Configuration File;Windows Q9 Config File;"));
    QCOMPARE(App::ShortVersion(), QString("1.19.9.6"));
}

void TestProgramStartup::helpFolderIsFoundBesideTheProgramFromAnyWorkingFolder()
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QDir(elsewhere.path()).mkdir("Help");   // a decoy in the working folder
    App::instance()->Event_Open();
    QDir::setCurrent(before);

    // The tests are built beside the program, with its Help folder.
    QCOMPARE(Globals::appHelpFolder, QDir(QCoreApplication::applicationDirPath()).filePath("Help"));
    QVERIFY(QFile::exists(QDir(Globals::appHelpFolder).filePath("License.rtf")));
    QVERIFY(Window1::existing());
    QVERIFY(!Window1::existing()->mStartup);
}

void TestProgramStartup::restoreFilterOffersOnlyConfigurationFiles()
{
    QTemporaryDir dir;
    for (const char* name : {"2026-12-21T10-00-00.Q9Config", "old.q9config", "notes.txt", "q9m0136.hex"}) {
        QFile f(QDir(dir.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, "Open", dir.path(), FileTypes1::DialogFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.show();
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    QStringList shown;
    QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) > 0, 3000);
    QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        shown << model->index(r, 0, view->rootIndex()).data().toString();
    shown.sort();
    QVERIFY(shown.contains("2026-12-21T10-00-00.Q9Config"));
    QVERIFY(!shown.contains("notes.txt"));
    QVERIFY(!shown.contains("q9m0136.hex"));
    dialog.close();
}

void TestProgramStartup::accessorReturnsOneWindowUntilItCloses()
{
    Globals::appHelpFolder = QDir::tempPath();
    Window1* first = Window1::instance();
    QCOMPARE(Window1::instance(), first);
    first->mCommandMacroButtonText << "changed";
    QVERIFY(first->close());
    QTRY_VERIFY(!Window1::existing());
    Window1* second = Window1::instance();
    QVERIFY(second);
    // A new instance starts with fresh properties and has run its open step.
    QVERIFY(second->mCommandMacroButtonText.isEmpty());
    QVERIFY(!second->mStartup);
    QCOMPARE(second->m_Port, qint64(0));
    QVERIFY(!second->m_Agree && !second->newMCUavailable && !second->m_MyYesWindowResponse);
}

int main(int argc, char** argv)
{
    FileTypes1::Register();
    App app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestProgramStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
