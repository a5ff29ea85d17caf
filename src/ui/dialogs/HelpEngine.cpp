#include "ui/dialogs/HelpEngine.h"

#include "app/App.h"
#include "app/Globals.h"
#include "platform/HelpViewer.h"
#include "platform/WindowPlacement.h"
#include "ui/Pictures.h"
#include "ui/main/Window1.h"

HelpEngine::HelpEngine()
{
    AutoSet = true;
    ViewerWidth = kViewerWidth;
    ViewerHeight = kViewerHeight;
    // The first use of the main window creates it and runs its open step,
    // which finds the help folder already set.
    ViewerTop = Window1::instance()->geometry().top() + kViewerOffset;
    ViewerLeft = Window1::instance()->geometry().left() + kViewerOffset;
    IconCategory = Pictures::bookblue();
    IconCategoryOpen = Pictures::bookblueopen();
    IconPage = Pictures::docwhite();
    FontName = QStringLiteral("Arial");
    AltFont = QStringLiteral("Helvetica");
    FontSize = 11;
    UseFullTextSearch = true;
    ShowSearchHighlights = true;
    ShowPrintButton = false;
    ScriptObject = App::instance();
    UseVirtualVolume = false;
    HelpFolder = Globals::appHelpFolder;
    HomePage = QStringLiteral("Q9Utility.htm");
    HelpTitle = QStringLiteral("Q9 Utility Help");
}

HelpEngine::~HelpEngine()
{
    delete m_viewer.data();
}

HelpViewer* HelpEngine::viewer() const
{
    return m_viewer.data();
}

void HelpEngine::Run(const QString& file)
{
    if (!m_viewer) {
        HelpViewerOptions options;
        options.folder = HelpFolder;
        options.homePage = HomePage;
        options.title = HelpTitle;
        options.chapterIcon = IconCategory;
        options.openChapterIcon = IconCategoryOpen;
        options.pageIcon = IconPage;
        options.fontFamilies = {FontName, AltFont};
        options.fontPixelSize = FontSize;
        options.fullTextSearch = UseFullTextSearch;
        options.searchHighlights = ShowSearchHighlights;
        m_viewer = new HelpViewer(options);
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
        if (AutoSet)
            m_viewer->setGeometry(ViewerLeft, ViewerTop, ViewerWidth, ViewerHeight);
        // The set place holds wherever it fits; a small screen, or a main
        // window near its right edge, would leave the viewer partly off it.
        WindowPlacement::FitOnScreen(m_viewer, Window1::existing());
    }
    m_viewer->showPage(file);
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}
