/*
 * Reads RTF bytes in one forward pass and rebuilds them as blocks and styled text in a
 * QTextDocument. Load checks the signature, then parse() fills a list of paragraphs made of
 * equally formatted runs, along with the font and colour tables, and write() turns the list into
 * the document. A stack of group states carries the current format, and text bytes wait undecoded
 * until something could change that format, so they must be flushed before the state is touched.
 * Runs hold table numbers, not fonts or colours, which is why write() must come after the whole
 * parse. Data without the signature is loaded as plain text.
 */
#include "platform/RtfReader.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Braces deeper than this are only counted, so a file of nothing but "{"
// costs a fixed amount of memory and cannot exhaust the stack.
constexpr int kMaxGroupDepth = 1024;
// Numbers are saturated while read; every use clamps further.
constexpr qint64 kParameterLimit = 1'000'000'000;
// RTF's default size is 12 points, in half-points; Word's own limit is 1638 points.
constexpr int kDefaultHalfPoints = 24;
// Sizes from 1 to 1638 points: \fs0 is raised to 1 point.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;
// Word's own limit for indents: 22 inches.
constexpr int kMaxIndentTwips = 31680;
// QTextDocument lays out in pixels at 96 per inch; a twip is 1/1440 inch.
constexpr double kPixelsPerTwip = 96.0 / 1440.0;
constexpr int kDefaultCodePage = 1252;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five codes
// Windows leaves undefined map to the C1 controls, as browsers do.
constexpr char16_t kCp1252From0x80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Where the text of the current group goes. It is part of the group state, so nested groups
// inherit it and the closing brace brings the outer one back.
enum class Destination { Text, FontTable, ColorTable, Skip };
enum class Alignment { Left, Center, Right, Justify };

// Font and colours are numbers into the tables, looked up by charFormat() once parsing is over.
// Equality decides whether text joins the previous run and whether write() can reuse a format, so
// a new property has to take part in it.
struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = kDefaultHalfPoints;
    int font = -1; // -1: the document's default font (\deff)
    int color = 0;
    int background = 0;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    Alignment alignment = Alignment::Left;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstLineTwips = 0;
    bool operator==(const ParaProps&) const = default;
};

// Opening a group copies this and closing it drops the copy, which undoes every format change made
// inside the braces.
struct GroupState {
    CharProps chars;
    ParaProps para;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

// A stretch of text in one format; appendText() lengthens the last run while the format stays
// equal.
struct Run {
    CharProps props;
    QString text;
};

// A paragraph without runs is an empty line, kept unless it is the last one of several.
struct Paragraph {
    ParaProps para;
    CharProps mark; // the paragraph mark's own format sizes an empty line
    std::vector<Run> runs;
};

// The meaning of a control word, apart from its spelling: \cb and \highlight both become
// Background.
enum class Word {
    Par, Line, Tab, Bold, Italic, Underline, UnderlineNone, Plain, FontSize, Font,
    Color, Background, AlignLeft, AlignCenter, AlignRight, AlignJustify,
    LeftIndent, RightIndent, FirstLineIndent, ParagraphDefaults, CodePage,
    DefaultFont, Unicode, UnicodeSkip, Binary, Red, Green, Blue, FontTable,
    ColorTable, SkippedDestination, EmDash, EnDash, LeftQuote, RightQuote,
    LeftDoubleQuote, RightDoubleQuote, Bullet,
};

// The keys view string literals, which live as long as the program, and a lookup takes a view into
// the file's bytes, so no word is copied. Matching is case-sensitive, and a word not listed here
// has no effect.
const std::unordered_map<std::string_view, Word>& words()
{
    static const std::unordered_map<std::string_view, Word> table = {
        {"par", Word::Par}, {"line", Word::Line}, {"tab", Word::Tab},
        {"b", Word::Bold}, {"i", Word::Italic}, {"ul", Word::Underline},
        {"ulnone", Word::UnderlineNone}, {"plain", Word::Plain},
        {"fs", Word::FontSize}, {"f", Word::Font}, {"cf", Word::Color},
        {"cb", Word::Background}, {"highlight", Word::Background},
        {"ql", Word::AlignLeft}, {"qc", Word::AlignCenter},
        {"qr", Word::AlignRight}, {"qj", Word::AlignJustify},
        {"li", Word::LeftIndent}, {"ri", Word::RightIndent},
        {"fi", Word::FirstLineIndent}, {"pard", Word::ParagraphDefaults},
        {"ansicpg", Word::CodePage}, {"deff", Word::DefaultFont},
        {"u", Word::Unicode}, {"uc", Word::UnicodeSkip}, {"bin", Word::Binary},
        {"red", Word::Red}, {"green", Word::Green}, {"blue", Word::Blue},
        {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable},
        {"emdash", Word::EmDash}, {"endash", Word::EnDash},
        {"lquote", Word::LeftQuote}, {"rquote", Word::RightQuote},
        {"ldblquote", Word::LeftDoubleQuote}, {"rdblquote", Word::RightDoubleQuote},
        {"bullet", Word::Bullet},
        // Destinations whose text is not part of the visible body.
        {"stylesheet", Word::SkippedDestination}, {"info", Word::SkippedDestination},
        {"pict", Word::SkippedDestination}, {"header", Word::SkippedDestination},
        {"headerl", Word::SkippedDestination}, {"headerr", Word::SkippedDestination},
        {"headerf", Word::SkippedDestination}, {"footer", Word::SkippedDestination},
        {"footerl", Word::SkippedDestination}, {"footerr", Word::SkippedDestination},
        {"footerf", Word::SkippedDestination}, {"footnote", Word::SkippedDestination},
        {"listtable", Word::SkippedDestination},
        {"listoverridetable", Word::SkippedDestination},
        {"generator", Word::SkippedDestination}, {"xmlnsmanager", Word::SkippedDestination},
        {"themedata", Word::SkippedDestination}, {"datastore", Word::SkippedDestination},
        {"latentstyles", Word::SkippedDestination},
        {"colorschememapping", Word::SkippedDestination},
        {"rsidtbl", Word::SkippedDestination}, {"revtbl", Word::SkippedDestination},
        {"filetbl", Word::SkippedDestination}, {"object", Word::SkippedDestination},
        {"fldinst", Word::SkippedDestination},
    };
    return table;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hex digit, the end of the data being treated alike by the
// caller.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Each byte gives exactly one character, so the text can be sized beforehand. Byte 0x93 takes
// entry 19 of the table, U+201C; bytes outside 0x80-0x9F keep their value.
QString decodeCp1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte <= 0x9F ? kCp1252From0x80[byte - 0x80] : byte);
    }
    return text;
}

// Blanks before the signature are allowed. start receives the first non-blank position even when
// the answer is false; for blank or empty data that is the size, and the empty rest does not
// match.
bool isRtf(const QByteArray& data, qsizetype* start)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    *start = i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

// Serves one load: parse() once, then write(). It keeps a reference to the data, which must
// outlive it.
class Parser {
public:
    // The list starts with one paragraph and is never emptied, so its back() can be used at any
    // time.
    explicit Parser(const QByteArray& data) : m_data(data) { m_paragraphs.emplace_back(); }

    void parse(qsizetype start);
    void write(QTextDocument* document) const;

private:
    // Needs an open group. parse() ensures this by starting at the brace isRtf() found and
    // stopping when the outermost group closes.
    GroupState& state() { return m_groups.back(); }
    void openGroup();
    bool closeGroup();
    void readControl();
    void controlWord(std::string_view word, bool hasParameter, int parameter);
    void controlSymbol(char symbol);
    void textByte(char byte);
    bool skipFallback();
    void flushBytes();
    void appendText(const QString& text);
    void endParagraph();
    void endFontEntry();
    void endColorEntry();
    QString decode(const QByteArray& bytes);
    QTextCharFormat charFormat(const CharProps& props) const;
    static QTextBlockFormat blockFormat(const ParaProps& para);

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_groups;
    // Open groups that have no entry of their own on the stack.
    qsizetype m_groupsPastCap = 0;
    int m_fallbackLeft = 0;
    QByteArray m_pendingBytes;
    std::optional<QStringDecoder> m_decoder; // none: the built-in 1252 table

    int m_defaultFont = 0;
    QHash<int, QString> m_fonts;
    int m_fontEntry = 0;
    QByteArray m_fontName;

    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;

    std::vector<Paragraph> m_paragraphs;
};

// Nesting lives in m_groups, not in nested calls. Data that ends with groups still open simply
// ends the loop, and what was read so far is kept.
void Parser::parse(qsizetype start)
{
    m_pos = start;
    const qsizetype size = m_data.size();
    while (m_pos < size) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++m_pos;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            if (!closeGroup())
                break;
        } else if (c == '\\') {
            readControl();
        } else {
            ++m_pos;
            // Line ends are only the writer's layout of the file, and NULs are padding.
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            if (!skipFallback())
                textByte(c);
        }
    }
    // Has work only when the data ended inside a group: closing the outermost one has already
    // flushed, and with nothing pending flushBytes() returns before it needs a group state.
    flushBytes();
    // The last \par ends the last paragraph; it does not open an empty one.
    if (m_paragraphs.size() > 1 && m_paragraphs.back().runs.empty())
        m_paragraphs.pop_back();
}

void Parser::openGroup()
{
    flushBytes();
    m_fallbackLeft = 0;
    if (m_groups.empty())
        m_groups.emplace_back();
    else if (m_groups.size() >= kMaxGroupDepth)
        ++m_groupsPastCap;
    else
        m_groups.push_back(m_groups.back());
}

// False once the outermost group closes: that is the end of the document.
bool Parser::closeGroup()
{
    // Must come before the pop, because the waiting bytes belong to the closing group's format.
    flushBytes();
    m_fallbackLeft = 0;
    // The innermost groups close first, so the uncounted depth is used up before the stack is.
    // With 1026 open groups the stack holds 1024 and the count is 2: two closing braces only lower
    // the count, the third pops. Until then, format changes act on the deepest stored group.
    if (m_groupsPastCap > 0) {
        --m_groupsPastCap;
        return true;
    }
    // Stores a name that was not ended by a semicolon, as in {\f0 Arial}.
    if (state().destination == Destination::FontTable && !m_fontName.isEmpty())
        endFontEntry();
    m_groups.pop_back();
    return !m_groups.empty();
}

// Entered with m_pos on the backslash and left just behind what was used up. It handles three
// forms: a hex byte such as \'93, a single symbol, and a word with an optional number. A backslash
// as the last byte is ignored.
void Parser::readControl()
{
    const qsizetype size = m_data.size();
    ++m_pos;
    if (m_pos >= size)
        return;
    const char first = m_data[m_pos];
    if (!isLetter(first)) {
        ++m_pos;
        // \'93 gives 9 * 16 + 3 = 147, one byte in the document's code page. If the second digit
        // is missing, the first is dropped and reading resumes at the byte that was no digit.
        if (first == '\'') {
            const int high = m_pos < size ? hexValue(m_data[m_pos]) : -1;
            const int low = m_pos + 1 < size ? hexValue(m_data[m_pos + 1]) : -1;
            if (high < 0)
                return;
            ++m_pos;
            if (low < 0)
                return;
            ++m_pos;
            if (!skipFallback())
                textByte(char(high * 16 + low));
            return;
        }
        // An escaped symbol counts as one fallback character, and then has no effect of its own.
        if (skipFallback())
            return;
        controlSymbol(first);
        return;
    }

    const qsizetype wordStart = m_pos;
    while (m_pos < size && isLetter(m_data[m_pos]))
        ++m_pos;
    const std::string_view word(m_data.constData() + wordStart, size_t(m_pos - wordStart));

    bool negative = false;
    // A minus belongs to the word only when a digit follows; in \b-x it remains as text.
    if (m_pos + 1 < size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    bool hasParameter = false;
    qint64 value = 0;
    while (m_pos < size && isDigit(m_data[m_pos])) {
        hasParameter = true;
        // Capping at each digit keeps the product far inside 64 bits and the result inside an int,
        // however long the number is: 99999999999 becomes 1000000000.
        value = std::min(value * 10 + (m_data[m_pos] - '0'), kParameterLimit);
        ++m_pos;
    }
    // One space only ends the word and is not text; a second space would be.
    if (m_pos < size && m_data[m_pos] == ' ')
        ++m_pos;
    const int parameter = int(negative ? -value : value);

    // Binary data is skipped unread in every destination, so that its bytes
    // are never taken for braces or backslashes.
    if (word == "bin") {
        flushBytes();
        // A negative length counts as 0 and a length past the end stops at the end: \bin500 with
        // 20 bytes left moves on by 20.
        m_pos += std::min<qsizetype>(std::max(parameter, 0), size - m_pos);
        // The word and its data together use up one fallback character.
        skipFallback();
        return;
    }
    // A whole control word is one fallback character too, and is dropped without being carried
    // out.
    if (skipFallback())
        return;
    // The word may change format, destination or code page, while the bytes read before it still
    // need the old ones.
    flushBytes();
    controlWord(word, hasParameter, parameter);
}

// A \uN is followed by \ucN characters for readers without Unicode; they are
// dropped here. A group boundary ends them early.
bool Parser::skipFallback()
{
    if (m_fallbackLeft <= 0)
        return false;
    --m_fallbackLeft;
    return true;
}

// Works in stages: destinations and document-wide settings first, then the words that fill the
// font or colour table, and last those for body text. Once a group is skipped no word can bring it
// back; only its closing brace ends that.
void Parser::controlWord(std::string_view word, bool hasParameter, int parameter)
{
    const auto found = words().find(word);
    if (found == words().end())
        return;
    GroupState& group = state();
    if (group.destination == Destination::Skip)
        return;
    const Word kind = found->second;
    // A switch without a number turns on: \b and \b1 start bold, \b0 ends it.
    const bool on = !hasParameter || parameter != 0;
    const auto indent = [&] { return std::clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); };

    switch (kind) {
    case Word::FontTable:
        group.destination = Destination::FontTable;
        m_fontName.clear();
        return;
    case Word::ColorTable:
        group.destination = Destination::ColorTable;
        m_colorGiven = false;
        return;
    case Word::SkippedDestination:
        group.destination = Destination::Skip;
        return;
    case Word::CodePage:
        if (parameter == kDefaultCodePage) {
            m_decoder.reset();
        } else {
            // \ansicpg1251 asks Qt for "windows-1251". A code page Qt has no decoder for falls
            // back to the built-in 1252 table.
            QStringDecoder decoder(QByteArray("windows-" + QByteArray::number(parameter)).constData());
            if (decoder.isValid())
                m_decoder.emplace(std::move(decoder));
            else
                m_decoder.reset();
        }
        return;
    case Word::DefaultFont:
        m_defaultFont = parameter;
        return;
    case Word::UnicodeSkip:
        // Held per group, so the outer count returns when the group closes.
        group.unicodeSkip = std::max(parameter, 0);
        return;
    case Word::Unicode: {
        if (!hasParameter)
            return;
        int code = parameter;
        if (code < 0)
            code += 65536;
        if (group.destination == Destination::Text && code > 0 && code <= 0xFFFF)
            appendText(QString(QChar(char16_t(code))));
        m_fallbackLeft = group.unicodeSkip;
        return;
    }
    default:
        break;
    }

    // \f names the entry that the following text belongs to. Other words, such as font family
    // hints, are ignored.
    if (group.destination == Destination::FontTable) {
        if (kind == Word::Font) {
            m_fontEntry = parameter;
            m_fontName.clear();
        }
        return;
    }
    if (group.destination == Destination::ColorTable) {
        // Components only collect here; the semicolon that follows turns them into an entry.
        const int component = std::clamp(parameter, 0, 255);
        if (kind == Word::Red)
            m_red = component;
        else if (kind == Word::Green)
            m_green = component;
        else if (kind == Word::Blue)
            m_blue = component;
        else
            return;
        m_colorGiven = true;
        return;
    }

    // From here on the destination is the visible text, as the others have returned above.
    CharProps& chars = group.chars;
    ParaProps& para = group.para;
    switch (kind) {
    case Word::Par: endParagraph(); break;
    // A line separator breaks the line inside the same block, so the paragraph's format goes on.
    // It lies above the control codes that appendText() removes.
    case Word::Line: appendText(QString(QChar::LineSeparator)); break;
    case Word::Tab: appendText(QStringLiteral("\t")); break;
    case Word::EmDash: appendText(QString(QChar(0x2014))); break;
    case Word::EnDash: appendText(QString(QChar(0x2013))); break;
    case Word::LeftQuote: appendText(QString(QChar(0x2018))); break;
    case Word::RightQuote: appendText(QString(QChar(0x2019))); break;
    case Word::LeftDoubleQuote: appendText(QString(QChar(0x201C))); break;
    case Word::RightDoubleQuote: appendText(QString(QChar(0x201D))); break;
    case Word::Bullet: appendText(QString(QChar(0x2022))); break;
    case Word::Bold: chars.bold = on; break;
    case Word::Italic: chars.italic = on; break;
    case Word::Underline: chars.underline = on; break;
    case Word::UnderlineNone: chars.underline = false; break;
    // Also takes size, font and both colours back to their defaults, not just bold, italic and
    // underline.
    case Word::Plain: chars = CharProps(); break;
    case Word::FontSize:
        chars.halfPoints = hasParameter ? std::clamp(parameter, kMinHalfPoints, kMaxHalfPoints)
                                        : kDefaultHalfPoints;
        break;
    case Word::Font: chars.font = parameter; break;
    case Word::Color: chars.color = parameter; break;
    case Word::Background: chars.background = parameter; break;
    case Word::AlignLeft: para.alignment = Alignment::Left; break;
    case Word::AlignCenter: para.alignment = Alignment::Center; break;
    case Word::AlignRight: para.alignment = Alignment::Right; break;
    case Word::AlignJustify: para.alignment = Alignment::Justify; break;
    case Word::LeftIndent: para.leftTwips = indent(); break;
    case Word::RightIndent: para.rightTwips = indent(); break;
    case Word::FirstLineIndent: para.firstLineTwips = indent(); break;
    case Word::ParagraphDefaults: para = ParaProps(); break;
    default: break;
    }
}

// Escaped backslashes and braces are ordinary text and wait with the other bytes. The remaining
// symbols act at once, so the waiting bytes have to go first to keep the order.
void Parser::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        textByte(symbol);
        return;
    default:
        break;
    }
    flushBytes();
    GroupState& group = state();
    // \* marks a destination that a reader may ignore. The whole group is dropped, even if the
    // word after it is in the table, because controlWord() does nothing in a skipped group.
    if (symbol == '*') {
        group.destination = Destination::Skip;
        return;
    }
    if (group.destination != Destination::Text)
        return;
    switch (symbol) {
    case '~': appendText(QString(QChar(QChar::Nbsp))); break;
    case '_': appendText(QString(QChar(0x2011))); break;
    // A backslash before a line end is an old spelling of \par.
    case '\r':
    // For a backslash before CR LF, the CR ends the paragraph and parse() then drops the LF as
    // layout, so only one paragraph ends.
    case '\n': endParagraph(); break;
    default: break; // \- marks an optional hyphen: nothing to show
    }
}

// Font names are collected as raw bytes and decoded as a whole at the semicolon. In the colour
// table only the semicolon counts.
void Parser::textByte(char byte)
{
    switch (state().destination) {
    case Destination::Text:
        m_pendingBytes.append(byte);
        break;
    case Destination::FontTable:
        if (byte == ';')
            endFontEntry();
        else
            m_fontName.append(byte);
        break;
    case Destination::ColorTable:
        if (byte == ';')
            endColorEntry();
        break;
    case Destination::Skip:
        break;
    }
}

// Text bytes wait here so that a multi-byte code page sees whole characters.
void Parser::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QString text = decode(m_pendingBytes);
    m_pendingBytes.clear();
    appendText(text);
}

QString Parser::decode(const QByteArray& bytes)
{
    return m_decoder ? QString((*m_decoder)(bytes)) : decodeCp1252(bytes);
}

void Parser::appendText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // Control codes would split blocks or show as boxes.
        if (c.unicode() >= 0x20 || c == u'\t')
            shown.append(c);
    }
    // Text that was all control codes leaves the paragraph untouched, so it can still count as
    // empty.
    if (shown.isEmpty())
        return;
    const GroupState& group = state();
    Paragraph& paragraph = m_paragraphs.back();
    // Each piece of text overwrites these, so a last paragraph that no \par ends still gets the
    // format in force at its last text.
    paragraph.para = group.para;
    paragraph.mark = group.chars;
    if (!paragraph.runs.empty() && paragraph.runs.back().props == group.chars)
        paragraph.runs.back().text += shown;
    else
        paragraph.runs.push_back({group.chars, shown});
}

// Paragraph properties in force at \par belong to the paragraph it ends.
void Parser::endParagraph()
{
    Paragraph& paragraph = m_paragraphs.back();
    // An empty paragraph has had no text to set its format, so it is taken here.
    paragraph.para = state().para;
    paragraph.mark = state().chars;
    m_paragraphs.emplace_back();
}

void Parser::endFontEntry()
{
    const QString name = decode(m_fontName).trimmed();
    // An empty name adds nothing, and a number defined twice keeps the later name.
    if (!name.isEmpty())
        m_fonts.insert(m_fontEntry, name);
    m_fontName.clear();
}

// An entry with no colour words is "auto": the reader's default colour.
void Parser::endColorEntry()
{
    // The position in the list is the number used by \cf and \cb.
    // {\colortbl;\red255\green0\blue0;} gives an invalid colour as entry 0 and red as entry 1.
    m_colors.push_back(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
    m_red = m_green = m_blue = 0;
    m_colorGiven = false;
}

QTextCharFormat Parser::charFormat(const CharProps& props) const
{
    QTextCharFormat format;
    format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(props.italic);
    format.setFontUnderline(props.underline);
    format.setFontPointSize(props.halfPoints / 2.0);
    // A font number missing from the table sets no family, which leaves the choice to the
    // document's default font.
    const auto family = m_fonts.constFind(props.font < 0 ? m_defaultFont : props.font);
    if (family != m_fonts.constEnd())
        format.setFontFamilies(QStringList{*family});
    // A negative number or one past the table gives an invalid colour, and the property is then
    // left unset.
    const auto color = [this](int index) {
        return index >= 0 && size_t(index) < m_colors.size() ? m_colors[size_t(index)] : QColor();
    };
    if (const QColor foreground = color(props.color); foreground.isValid())
        format.setForeground(foreground);
    // Background 0 is "none", unlike text colour 0, which is the table's first entry.
    if (const QColor background = color(props.background); props.background > 0 && background.isValid())
        format.setBackground(background);
    return format;
}

QTextBlockFormat Parser::blockFormat(const ParaProps& para)
{
    QTextBlockFormat format;
    switch (para.alignment) {
    case Alignment::Left: format.setAlignment(Qt::AlignLeft); break;
    case Alignment::Center: format.setAlignment(Qt::AlignHCenter); break;
    case Alignment::Right: format.setAlignment(Qt::AlignRight); break;
    case Alignment::Justify: format.setAlignment(Qt::AlignJustify); break;
    }
    // 720 twips become 48 pixels. A hanging indent such as \li720\fi-360 gives a margin of 48 and
    // a text indent of -24, so the first line starts at 24.
    format.setLeftMargin(para.leftTwips * kPixelsPerTwip);
    format.setRightMargin(para.rightTwips * kPixelsPerTwip);
    format.setTextIndent(para.firstLineTwips * kPixelsPerTwip);
    return format;
}

void Parser::write(QTextDocument* document) const
{
    // Neighbouring paragraphs and runs mostly share formats; building each
    // format once keeps long documents quick.
    std::optional<std::pair<ParaProps, QTextBlockFormat>> lastBlock;
    std::optional<std::pair<CharProps, QTextCharFormat>> lastChars;
    // The reference holds until the next call with other properties replaces the cached format.
    // insertBlock() below can take two at once because blocks and characters have separate caches.
    const auto blockFormatOf = [&](const ParaProps& para) -> const QTextBlockFormat& {
        if (!lastBlock || !(lastBlock->first == para))
            lastBlock.emplace(para, blockFormat(para));
        return lastBlock->second;
    };
    const auto charFormatOf = [&](const CharProps& props) -> const QTextCharFormat& {
        if (!lastChars || !(lastChars->first == props))
            lastChars.emplace(props, charFormat(props));
        return lastChars->second;
    };

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& paragraph : m_paragraphs) {
        // A cleared document already has one block, so the first paragraph formats that one;
        // inserting a block for it would leave an empty line at the top.
        if (first) {
            cursor.setBlockFormat(blockFormatOf(paragraph.para));
            cursor.setBlockCharFormat(charFormatOf(paragraph.mark));
            first = false;
        } else {
            cursor.insertBlock(blockFormatOf(paragraph.para), charFormatOf(paragraph.mark));
        }
        for (const Run& run : paragraph.runs)
            cursor.insertText(run.text, charFormatOf(run.props));
    }
    cursor.endEditBlock();
}

} // namespace

namespace RtfReader {

// The document is emptied before the data is looked at, so old content goes in both branches. The
// caller's undo setting is put back at the end.
bool Load(QTextDocument* document, const QByteArray& data)
{
    // A load is not an edit the user could undo; keeping it would also hold a
    // second copy of a large document.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();

    qsizetype start = 0;
    const bool rtf = isRtf(data, &start);
    if (rtf) {
        Parser parser(data);
        parser.parse(start);
        parser.write(document);
    } else {
        // Stateless makes a character cut off at the end of the data an error instead of something
        // kept for a next call. Text that is not valid UTF-8 is read as Latin-1, which has a
        // character for every byte and so cannot fail.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(data);
        if (utf8.hasError())
            text = QString::fromLatin1(data);
        document->setPlainText(text);
    }
    document->setUndoRedoEnabled(undo);
    return rtf;
}

}
