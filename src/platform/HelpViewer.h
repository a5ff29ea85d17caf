#pragma once

#include <QImage>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the help viewer is opened with.
struct HelpViewerOptions {
    QString folder;              // absolute path of the book's folder
    QString homePage;            // file name of the book's first page, within the folder
    QString title;               // window title
    QImage chapterIcon;          // contents: closed chapter
    QImage openChapterIcon;      // contents: open chapter
    QImage pageIcon;             // contents: page
    QStringList fontFamilies;    // first choice first, then the fall-backs
    int fontPixelSize = 0;       // 0 keeps the toolkit's size
    bool fullTextSearch = true;  // false: the search looks at titles and keywords only
    bool searchHighlights = true;
};

// A window that shows an HTML help book kept as plain files in one folder,
// with its contents, index, a search, a history and the page view. Pages are
// shown as the toolkit's rich text: no scripts run and nothing is fetched.
// A link to a page of the book opens it here; any other link goes to the
// desktop (the web browser for web addresses).
//
// The book's files:
// - pages: the *.htm and *.html files of the folder, UTF-8. A page's <title>
//   names it; <meta name="keywords" content="one, two"> gives its index words.
// - "contents.txt": one contents entry a line, "Title | page.htm" (the target
//   may carry "#anchor"), or just "Title" for a chapter with no page of its
//   own. Two leading spaces per level put an entry inside the entry above it
//   that is one level less indented; an entry that holds others is a chapter.
//   Empty lines and lines that start with "#" are skipped.
// - "index.txt": one index entry a line, "keyword | page.htm", same rules for
//   targets, empty lines and "#" lines.
// Without "contents.txt" the contents list every page by its title, the home
// page first; without "index.txt" the index holds the keywords of the pages.
// A keyword that leads to several pages is listed once per page, followed by
// that page's title in parentheses.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(const HelpViewerOptions& options, QWidget* parent = nullptr);

    // Shows a page: a file name within the book's folder or an absolute path,
    // either one optionally followed by "#anchor"; empty means the home page.
    void showPage(const QString& file);
    // The page shown, as a file URL (with its anchor, if any).
    QUrl currentPage() const;

    QTreeWidget* contents() const { return m_contents; }
    QLineEdit* indexFilter() const { return m_indexFilter; }
    QListWidget* index() const { return m_index; }
    QLineEdit* searchField() const { return m_searchField; }
    QListWidget* searchResults() const { return m_searchResults; }
    QTextBrowser* pageView() const { return m_page; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }

private:
    struct Page {
        QString file;        // file name within the folder
        QString title;
        QStringList keywords;
        QString text;        // plain text, for the search
    };
    struct Link {
        QString text;
        QString target;      // file name within the folder, maybe with "#anchor"
    };

    void loadBook();
    void fillContents();
    void fillIndex();
    void applyIndexFilter(const QString& text);
    void runSearch();
    void navigate(const QUrl& url, const QStringList& highlightWords);
    void linkClicked(const QUrl& url);
    void pageChanged(const QUrl& shown);
    void markContentsEntry(const QUrl& shown);
    void updateChapterIcon(QTreeWidgetItem* item);
    QUrl urlOf(const QString& target) const;
    bool isBookPage(const QUrl& url) const;
    QString titleOf(const QString& file) const;

    HelpViewerOptions m_options;
    QVector<Page> m_pages;
    QStringList m_searchWords;      // the words of the last search
    QStringList m_highlightWords;   // the search words, while a page found by the search is shown

    QTreeWidget* m_contents = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    QListWidget* m_index = nullptr;
    QLineEdit* m_searchField = nullptr;
    QListWidget* m_searchResults = nullptr;
    QTextBrowser* m_page = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
};
