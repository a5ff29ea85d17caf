#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

class App;
class HelpViewer;

// The help engine: the settings with which the help viewer opens. The
// application's open step makes the one engine of the run; its construction
// is the set-up, and nothing changes the settings afterwards.
class HelpEngine {
public:
    static constexpr int kViewerWidth = 800;
    static constexpr int kViewerHeight = 400;
    // The viewer opens this far right of and below the main window.
    static constexpr int kViewerOffset = 80;

    HelpEngine();
    ~HelpEngine();
    HelpEngine(const HelpEngine&) = delete;
    HelpEngine& operator=(const HelpEngine&) = delete;

    // Opens the viewer on a page (a path, or a name within HelpFolder; empty
    // means HomePage) and returns at once; an open viewer is brought to the
    // front on that page. A closed viewer opens again at the set place.
    void Run(const QString& file);

    // The open viewer window, or nullptr.
    HelpViewer* viewer() const;

    // ---- settings; they start zero, false or empty like every property ----
    int ViewerWidth = 0;           // pixels
    int ViewerHeight = 0;
    int ViewerTop = 0;             // the main window's place when the engine was made, + 80
    int ViewerLeft = 0;
    bool AutoSet = false;          // the viewer opens at the four values above
    QImage IconCategory;           // contents: closed chapter
    QImage IconCategoryOpen;       // contents: open chapter
    QImage IconPage;               // contents: page
    QString FontName;
    QString AltFont;               // used where FontName is not installed
    int FontSize = 0;              // pixels, like every text size of the program
    bool UseFullTextSearch = false;
    bool ShowSearchHighlights = false;
    // The viewer has no printing at all, which is what false asks for.
    bool ShowPrintButton = false;
    // The viewer runs no scripts, so nothing is offered to them; kept as set.
    App* ScriptObject = nullptr;
    // The book is always read as plain files from HelpFolder.
    bool UseVirtualVolume = false;
    QString HelpFolder;            // absolute path
    QString HomePage;              // file name within HelpFolder
    QString HelpTitle;

private:
    QPointer<HelpViewer> m_viewer;
};
