/*
 * Shows a folder of HTML pages in a browser beside Contents, Index and Search tabs. The
 * constructor builds and connects the widgets, then loadBook reads the pages into m_pages, and the
 * contents and index lists come from a list file in the folder or else from those pages. List
 * items carry a target, a file name with an optional #fragment, which urlOf turns into an address
 * for navigate. Setting a page ends in pageChanged, which marks the search words left in
 * m_highlightWords and selects the matching Contents entry.
 */
#include "platform/HelpViewer.h"

#include <QDesktopServices>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// List and tree items keep their target under this role; an empty target means there is nothing to
// open.
constexpr int kTargetRole = Qt::UserRole;
// A tab in a list file counts as this many spaces.
constexpr int kSpacesPerLevel = 2;
constexpr int kSidePanelWidth = 230;
const QColor kHighlightColour(255, 230, 0);

const QString kContentsFile = QStringLiteral("contents.txt");
const QString kIndexFile = QStringLiteral("index.txt");

// An unreadable file gives the same empty text as an empty one, so callers that must tell them
// apart test for existence first.
QString readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Text of an HTML snippet with its entities resolved.
QString plainText(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

QString pageTitle(const QString& html)
{
    // The shortest match is taken and the dot also matches line breaks, so a title spread over
    // several lines is found and then joined by plainText.
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(html);
    return m.hasMatch() ? plainText(m.captured(1)) : QString();
}

// Finds the meta tags first and reads their attributes in a second step, so name and content may
// stand in either order. Several keyword tags in one page add up.
QStringList pageKeywords(const QString& html)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(QStringLiteral("([\\w-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    QStringList keywords;
    for (auto tag = meta.globalMatch(html); tag.hasNext();) {
        QString name;
        QString content;
        for (auto a = attribute.globalMatch(tag.next().captured(0)); a.hasNext();) {
            const QRegularExpressionMatch m = a.next();
            // Group 2 holds a double-quoted value and group 3 a single-quoted one; the group that
            // did not take part is null.
            const QString value = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
            if (m.captured(1).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                name = value;
            else if (m.captured(1).compare(QLatin1String("content"), Qt::CaseInsensitive) == 0)
                content = value;
        }
        if (name.compare(QLatin1String("keywords"), Qt::CaseInsensitive) != 0)
            continue;
        // Entities are resolved before the split, and empty parts are dropped: "Scan, Macro,,
        // Tune" gives three keywords.
        for (const QString& word : plainText(content).split(QLatin1Char(','))) {
            if (!word.trimmed().isEmpty())
                keywords << word.trimmed();
        }
    }
    return keywords;
}

// One line of a list file; target stays empty for a heading that opens no page.
struct ListLine {
    int level = 0;
    QString text;
    QString target;
};

// Reads "Title | target" lines with their indentation (see the header).
QVector<ListLine> readListFile(const QString& path)
{
    QVector<ListLine> lines;
    for (const QString& raw : readUtf8(path).split(QLatin1Char('\n'))) {
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Counted on the raw line, since trimming removes the indentation. Four spaces, or a tab
        // and two spaces, give level 2; three spaces round down to level 1.
        int spaces = 0;
        for (const QChar c : raw) {
            if (c == QLatin1Char(' '))
                spaces += 1;
            else if (c == QLatin1Char('\t'))
                spaces += kSpacesPerLevel;
            else
                break;
        }
        ListLine line;
        line.level = spaces / kSpacesPerLevel;
        // The first bar divides the line, so a title cannot contain one. "Tuning | tune.htm#step"
        // gives the text "Tuning" and the target "tune.htm#step".
        const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
        line.text = bar < 0 ? trimmed : trimmed.left(bar).trimmed();
        line.target = bar < 0 ? QString() : trimmed.mid(bar + 1).trimmed();
        lines << line;
    }
    return lines;
}

QString fileOf(const QString& target)
{
    return target.section(QLatin1Char('#'), 0, 0);
}

bool lessByText(const QString& a, const QString& b)
{
    // Texts that differ only in case fall back to the exact comparison, so "Apple" comes before
    // "apple" whatever order they arrived in.
    const int byCase = a.compare(b, Qt::CaseInsensitive);
    return byCase != 0 ? byCase < 0 : a < b;
}

}

HelpViewer::HelpViewer(const HelpViewerOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window), m_options(options)
{
    setWindowTitle(m_options.title);
    QFont viewerFont = font();
    // Families and size override the inherited font only where the options set them.
    if (!m_options.fontFamilies.isEmpty())
        viewerFont.setFamilies(m_options.fontFamilies);
    if (m_options.fontPixelSize > 0)
        viewerFont.setPixelSize(m_options.fontPixelSize);
    setFont(viewerFont);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setText(tr("Back"));
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setEnabled(false);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("forward"));
    m_forward->setText(tr("Forward"));
    m_forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_forward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_forward->setEnabled(false);

    auto* tabs = new QTabWidget;
    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setHeaderHidden(true);
    m_contents->setColumnCount(1);
    tabs->addTab(m_contents, tr("Contents"));

    auto* indexTab = new QWidget;
    m_indexFilter = new QLineEdit;
    m_indexFilter->setObjectName(QStringLiteral("indexFilter"));
    m_indexFilter->setPlaceholderText(tr("Type a keyword"));
    m_indexFilter->setClearButtonEnabled(true);
    m_index = new QListWidget;
    m_index->setObjectName(QStringLiteral("index"));
    auto* indexLayout = new QVBoxLayout(indexTab);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(m_index);
    tabs->addTab(indexTab, tr("Index"));

    auto* searchTab = new QWidget;
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Words to find"));
    auto* searchButton = new QPushButton(tr("Search"));
    searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchResults = new QListWidget;
    m_searchResults->setObjectName(QStringLiteral("searchResults"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchField);
    searchRow->addWidget(searchButton);
    auto* searchLayout = new QVBoxLayout(searchTab);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(m_searchResults);
    tabs->addTab(searchTab, tr("Search"));

    m_page = new QTextBrowser;
    m_page->setObjectName(QStringLiteral("page"));
    // Every link comes to linkClicked, which keeps the book's pages here and
    // sends everything else to the desktop.
    m_page->setOpenLinks(false);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tabs);
    splitter->addWidget(m_page);
    // Extra width goes to the page, while the side panel starts at its fixed width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kSidePanelWidth, 1000});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    // The words must be cleared before the move, because pageChanged runs during it and would mark
    // the old search words on the page from the history.
    connect(m_back, &QToolButton::clicked, this, [this] {
        m_highlightWords.clear();
        m_page->backward();
    });
    connect(m_forward, &QToolButton::clicked, this, [this] {
        m_highlightWords.clear();
        m_page->forward();
    });
    connect(m_page, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_page, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_page, &QTextBrowser::anchorClicked, this, &HelpViewer::linkClicked);
    // The page's history takes the new address only after this signal, so
    // the handler goes by the signal's address, not by source().
    connect(m_page, &QTextBrowser::sourceChanged, this, &HelpViewer::pageChanged);

    // A heading without a target can be clicked but opens nothing. Activation is connected as well
    // as the click, so that the keyboard opens entries too.
    auto openItemTarget = [this](QTreeWidgetItem* item) {
        const QString target = item->data(0, kTargetRole).toString();
        if (!target.isEmpty())
            navigate(urlOf(target), {});
    };
    connect(m_contents, &QTreeWidget::itemClicked, this, openItemTarget);
    connect(m_contents, &QTreeWidget::itemActivated, this, openItemTarget);
    connect(m_contents, &QTreeWidget::itemExpanded, this, &HelpViewer::updateChapterIcon);
    connect(m_contents, &QTreeWidget::itemCollapsed, this, &HelpViewer::updateChapterIcon);

    // The item can be null here: Return in the filter field passes the current item, and there is
    // none when nothing matches.
    auto openIndexEntry = [this](QListWidgetItem* item) {
        if (item && !item->data(kTargetRole).toString().isEmpty())
            navigate(urlOf(item->data(kTargetRole).toString()), {});
    };
    connect(m_index, &QListWidget::itemClicked, this, openIndexEntry);
    connect(m_index, &QListWidget::itemActivated, this, openIndexEntry);
    connect(m_indexFilter, &QLineEdit::textChanged, this, &HelpViewer::applyIndexFilter);
    connect(m_indexFilter, &QLineEdit::returnPressed, this,
            [this, openIndexEntry] { openIndexEntry(m_index->currentItem()); });

    // Uses the words of the last search, not what has since been typed into the field.
    auto openSearchResult = [this](QListWidgetItem* item) {
        if (item && !item->data(kTargetRole).toString().isEmpty())
            navigate(urlOf(item->data(kTargetRole).toString()), m_searchWords);
    };
    connect(m_searchResults, &QListWidget::itemClicked, this, openSearchResult);
    connect(m_searchResults, &QListWidget::itemActivated, this, openSearchResult);
    connect(m_searchField, &QLineEdit::returnPressed, this, &HelpViewer::runSearch);
    connect(searchButton, &QPushButton::clicked, this, &HelpViewer::runSearch);

    // The pages must be loaded first, since both fill functions read m_pages.
    loadBook();
    fillContents();
    fillIndex();
}

void HelpViewer::loadBook()
{
    const QDir folder(m_options.folder);
    const QStringList files = folder.entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        const QString html = readUtf8(folder.filePath(file));
        // The page's plain text is extracted once here and kept, so a search needs no file access.
        QTextDocument document;
        document.setHtml(html);
        Page page;
        page.file = file;
        page.title = pageTitle(html);
        // The file name stands in for a missing title, so the lists show no blank rows.
        if (page.title.isEmpty())
            page.title = file;
        page.keywords = pageKeywords(html);
        page.text = document.toPlainText();
        m_pages << page;
    }
}

QString HelpViewer::titleOf(const QString& file) const
{
    // Index files may name a page that was not loaded; its file name then serves as the title.
    for (const Page& page : m_pages) {
        if (page.file.compare(file, Qt::CaseInsensitive) == 0)
            return page.title;
    }
    return file;
}

void HelpViewer::fillContents()
{
    m_contents->clear();
    const QString contentsPath = QDir(m_options.folder).filePath(kContentsFile);
    if (QFile::exists(contentsPath)) {
        QVector<QTreeWidgetItem*> parents;   // the open entry of each level above the current line
        for (const ListLine& line : readListFile(contentsPath)) {
            // A line can go only one level deeper than the entry above it: after a first line at
            // level 0, a line indented to level 3 becomes its child at level 1.
            const int level = std::min<int>(line.level, int(parents.size()));
            // Closes the entries at this level and deeper. For levels 0, 1, 1 the third line cuts
            // the list back to the first entry and becomes its second child.
            parents.resize(level);
            auto* item = level == 0 ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents.last());
            item->setText(0, line.text);
            item->setData(0, kTargetRole, line.target);
            parents << item;
        }
    } else {
        // Sorts pointers, so m_pages keeps its order and no page text is copied.
        QVector<const Page*> pages;
        for (const Page& page : m_pages)
            pages << &page;
        // The home page comes first and the others follow by title.
        std::stable_sort(pages.begin(), pages.end(), [this](const Page* a, const Page* b) {
            const bool aHome = a->file.compare(m_options.homePage, Qt::CaseInsensitive) == 0;
            const bool bHome = b->file.compare(m_options.homePage, Qt::CaseInsensitive) == 0;
            if (aHome != bHome)
                return aHome;
            return lessByText(a->title, b->title);
        });
        for (const Page* page : pages) {
            auto* item = new QTreeWidgetItem(m_contents);
            item->setText(0, page->title);
            item->setData(0, kTargetRole, page->file);
        }
    }
    // The icons wait until the tree is complete, because they depend on whether an entry has
    // children.
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it)
        updateChapterIcon(*it);
}

void HelpViewer::updateChapterIcon(QTreeWidgetItem* item)
{
    // An entry without children counts as a page even if it has no target.
    const QImage& picture = item->childCount() == 0 ? m_options.pageIcon
                            : item->isExpanded()     ? m_options.openChapterIcon
                                                     : m_options.chapterIcon;
    item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
}

void HelpViewer::fillIndex()
{
    QVector<Link> entries;
    const QString indexPath = QDir(m_options.folder).filePath(kIndexFile);
    // An index file replaces the pages' own keywords; the two are not merged.
    if (QFile::exists(indexPath)) {
        for (const ListLine& line : readListFile(indexPath))
            entries << Link{line.text, line.target};
    } else {
        for (const Page& page : m_pages) {
            for (const QString& keyword : page.keywords)
                entries << Link{keyword, page.file};
        }
    }
    // A keyword with several pages gets one entry per page, told apart by the page's title.
    QHash<QString, int> pagesPerKeyword;
    // Counted without regard to case, so "Scan" on one page and "scan" on another are treated as
    // the same keyword.
    for (const Link& entry : entries)
        ++pagesPerKeyword[entry.text.toCaseFolded()];
    QVector<Link> shown;
    for (const Link& entry : entries) {
        const bool shared = pagesPerKeyword.value(entry.text.toCaseFolded()) > 1;
        // "Filter" on pages titled CW and SSB becomes "Filter (CW)" and "Filter (SSB)". Both
        // values go in through one arg call, so a %2 inside a keyword stays as written.
        shown << Link{shared ? QStringLiteral("%1 (%2)").arg(entry.text, titleOf(fileOf(entry.target))) : entry.text,
                      entry.target};
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Link& a, const Link& b) { return lessByText(a.text, b.text); });
    m_index->clear();
    for (const Link& entry : shown) {
        auto* item = new QListWidgetItem(entry.text, m_index);
        item->setData(kTargetRole, entry.target);
    }
}

// Hides the rows that do not contain the text and selects the best of the others. An empty text
// matches every row, which brings back the whole list with its first row selected.
void HelpViewer::applyIndexFilter(const QString& text)
{
    QListWidgetItem* best = nullptr;
    for (int row = 0; row < m_index->count(); ++row) {
        QListWidgetItem* item = m_index->item(row);
        const bool match = item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        // The first match is taken, and is replaced once by the first row that starts with the
        // text. For "mem", the row "Add memory" gives way to a later "Memory".
        if (match && (!best || (!best->text().startsWith(text, Qt::CaseInsensitive)
                                && item->text().startsWith(text, Qt::CaseInsensitive))))
            best = item;
    }
    // With no match this clears the current item, so Return does not open a hidden row.
    m_index->setCurrentItem(best);
    if (best)
        m_index->scrollToItem(best);
}

void HelpViewer::runSearch()
{
    const QStringList words =
        m_searchField->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    m_searchResults->clear();
    // Stored even when empty, ahead of the early return, so the words match the list just cleared.
    m_searchWords = words;
    if (words.isEmpty())
        return;

    // The pointer leads into m_pages, which does not change during the search; the result items
    // store the file name instead.
    struct Hit {
        const Page* page;
        qsizetype count;
    };
    QVector<Hit> hits;
    for (const Page& page : m_pages) {
        // The title is searched in both modes. The line break keeps a word from matching across
        // the seam between the title and what follows.
        const QString haystack = m_options.fullTextSearch
                                     ? page.title + QLatin1Char('\n') + page.text
                                     : page.title + QLatin1Char('\n') + page.keywords.join(QLatin1Char('\n'));
        qsizetype count = 0;
        bool all = true;
        for (const QString& word : words) {
            const qsizetype n = haystack.count(word, Qt::CaseInsensitive);
            // Each word must occur, in any order and also inside longer words. With "band scan", a
            // page holding band three times and scan twice counts 5; without scan it is dropped.
            all = all && n > 0;
            count += n;
        }
        if (all)
            hits << Hit{&page, count};
    }
    // Pages with more occurrences come first, and equal counts go by title.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.count != b.count ? a.count > b.count : lessByText(a.page->title, b.page->title);
    });
    if (hits.isEmpty()) {
        auto* none = new QListWidgetItem(tr("No page holds these words."), m_searchResults);
        // Without flags the message cannot be selected, and without a target openSearchResult
        // ignores it.
        none->setFlags(Qt::NoItemFlags);
        return;
    }
    for (const Hit& hit : hits) {
        auto* item = new QListWidgetItem(hit.page->title, m_searchResults);
        item->setData(kTargetRole, hit.page->file);
    }
    // Selecting a row sends no click, so the first hit has to be opened explicitly.
    m_searchResults->setCurrentRow(0);
    navigate(urlOf(hits.first().page->file), words);
}

QUrl HelpViewer::urlOf(const QString& target) const
{
    const QString file = fileOf(target);
    const QString fragment = target.section(QLatin1Char('#'), 1);
    // Relative names are taken from the help folder, and absolute ones stay as they are.
    const QString path = QFileInfo(file).isAbsolute() ? file : QDir(m_options.folder).filePath(file);
    QUrl url = QUrl::fromLocalFile(QDir::cleanPath(path));
    // Without this test a plain page could get an empty fragment, and its address would no longer
    // equal the one without a fragment.
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

bool HelpViewer::isBookPage(const QUrl& url) const
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    // The closing slash keeps a neighbour apart: for the folder /help, the page /help2/a.htm does
    // not match. cleanPath resolves "..", so /help/../a.htm does not match either.
    const QString folder = QDir::cleanPath(QFileInfo(m_options.folder).absoluteFilePath()) + QLatin1Char('/');
    const QString suffix = file.suffix().toLower();
    return QDir::cleanPath(file.absoluteFilePath()).startsWith(folder)
           && (suffix == QLatin1String("htm") || suffix == QLatin1String("html"));
}

void HelpViewer::showPage(const QString& file)
{
    // An empty name opens the home page.
    navigate(urlOf(file.isEmpty() ? m_options.homePage : file), {});
}

QUrl HelpViewer::currentPage() const
{
    return m_page->source();
}

void HelpViewer::navigate(const QUrl& url, const QStringList& highlightWords)
{
    // Set before the page, because setSource emits sourceChanged while it runs and pageChanged
    // reads the words then.
    m_highlightWords = highlightWords;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        // The toolkit would show an empty page without a word of why.
        m_page->setExtraSelections({});
        // File name and folder are escaped because they go into HTML: a&b.htm then shows as
        // written. setSource is not called, so the missing page does not enter the history.
        m_page->setHtml(tr("<p>The page <b>%1</b> is not in the help folder %2.</p>")
                            .arg(QFileInfo(url.toLocalFile()).fileName().toHtmlEscaped(),
                                 QDir::toNativeSeparators(m_options.folder).toHtmlEscaped()));
        return;
    }
    m_page->setSource(url);
}

void HelpViewer::linkClicked(const QUrl& url)
{
    // Links may be relative: "scan.htm" on /help/tune.htm becomes /help/scan.htm, and "#step"
    // stays on the same page.
    const QUrl target = m_page->source().resolved(url);
    if (isBookPage(target))
        navigate(target, {});
    else
        QDesktopServices::openUrl(target);
}

void HelpViewer::pageChanged(const QUrl& shown)
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_options.searchHighlights) {
        QTextDocument* document = m_page->document();
        for (const QString& word : m_highlightWords) {
            // Each search goes on behind the previous hit, and a null cursor ends it. find ignores
            // case by default, as runSearch does when it counts.
            for (QTextCursor found = document->find(word); !found.isNull(); found = document->find(word, found)) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = found;
                mark.format.setBackground(kHighlightColour);
                marks << mark;
            }
        }
    }
    // Also set when empty, which removes the marks of the page shown before.
    m_page->setExtraSelections(marks);
    // An address with a fragment already names its place, so the view moves to a mark only without
    // one. The marks are gathered word by word, so this is the first hit of the first word found,
    // not necessarily the topmost.
    if (!marks.isEmpty() && shown.fragment().isEmpty()) {
        QTextCursor first = marks.first().cursor;
        // A remaining selection would cover the mark's colour.
        first.clearSelection();
        m_page->setTextCursor(first);
        m_page->ensureCursorVisible();
    }
    markContentsEntry(shown);
}

void HelpViewer::markContentsEntry(const QUrl& shown)
{
    QTreeWidgetItem* sameFile = nullptr;
    QTreeWidgetItem* exact = nullptr;
    // The walk stops at an entry with the same address including its fragment. Failing that, the
    // first entry for the same file is used: tune.htm#c selects tune.htm#a when the tree holds #a
    // and #b.
    for (QTreeWidgetItemIterator it(m_contents); *it && !exact; ++it) {
        const QString target = (*it)->data(0, kTargetRole).toString();
        if (target.isEmpty())
            continue;
        const QUrl url = urlOf(target);
        if (url == shown)
            exact = *it;
        else if (!sameFile && url.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment))
            sameFile = *it;
    }
    QTreeWidgetItem* entry = exact ? exact : sameFile;
    // A page that is not in the tree clears the selection. Setting the item from code sends no
    // click, so it does not navigate again.
    m_contents->setCurrentItem(entry);
    // Scrolling also opens closed chapters above the entry, which updates their icons through
    // itemExpanded.
    if (entry)
        m_contents->scrollToItem(entry);
}
