/*
 * Feeds byte strings to RtfReader::Load and checks the QTextDocument it fills. Load returns true
 * for data it reads as RTF and false for data it shows as plain text, and the tests check that
 * result along with the content. Expected formats are short strings that describe() rebuilds from
 * the document, so a row compares text with text. The large malformed inputs come from one list,
 * growingCases(), which feeds two tests: one checks that reading ends with the right text, the
 * other that CPU time grows no faster than the data.
 */
#include "platform/RtfReader.h"

#include <QFile>
#include <QFont>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include <time.h>

// Qt Test runs each private slot as a test and takes the rows from the slot of the same name
// ending in _data. The tests share no state: each one loads into a QTextDocument of its own.
class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    // Text and formats.
    void snippetReads_data();
    void snippetReads();
    void licenseAgreementReads();
    void wordProcessorDocumentReads();
    void loadReplacesEarlierContent();

    // Data that is not RTF.
    void otherDataShownAsPlainText_data();
    void otherDataShownAsPlainText();

    // Malformed and hostile data.
    void hostileDataEnds_data();
    void hostileDataEnds();
    void hostileDataCostsInProportionToItsSize_data();
    void hostileDataCostsInProportionToItsSize();
};

namespace {
// The header's last space only ends \ansi, so the body starts right after it. A body that begins
// with a space therefore begins with text, not with a delimiter.
QByteArray rtf(const QByteArray& body)
{
    return "{\\rtf1\\ansi " + body + "}";
}

// Paragraphs as "\n"; line breaks stay U+2028 and no-break spaces stay U+00A0.
QString textOf(const QTextDocument& document)
{
    // toPlainText() would turn U+2028 into a newline and U+00A0 into a space. A line break could
    // then not be told from a paragraph, nor a no-break space from a plain one.
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// The position counts from the start of the document, as fragment positions do. A paragraph
// separator belongs to no fragment, so its position also falls through to the block's own
// character format.
QTextCharFormat charFormatAt(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The range is half-open: with fragments "ab" at 0 and "c" at 2, position 2 belongs to the
        // second one.
        if (position >= fragment.position() && position < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    // An empty paragraph: its mark's format.
    return block.charFormat();
}

// The formats at one character, as a few words: what a row expects.
QString describe(const QTextDocument& document, int position)
{
    // Words are added in a fixed order: bold, italic, underline, size, font, color, back,
    // alignment, left, right, first. Rows are compared as whole strings, so they must use the same
    // order. The size is always given; the other words appear only when the format differs from
    // the default.
    const QTextCharFormat chars = charFormatAt(document, position);
    QStringList words;
    if (chars.fontWeight() >= QFont::Bold)
        words << "bold";
    if (chars.fontItalic())
        words << "italic";
    if (chars.fontUnderline())
        words << "underline";
    words << QString::number(chars.fontPointSize()) + "pt";
    const QStringList families = chars.fontFamilies().toStringList();
    if (!families.isEmpty())
        words << "font=" + families.join(',');
    // Asks whether a colour was set at all. An unset foreground also yields a brush with a colour,
    // so reading the colour alone could not tell automatic text from text explicitly set to black.
    if (chars.hasProperty(QTextFormat::ForegroundBrush))
        words << "color=" + chars.foreground().color().name();
    if (chars.hasProperty(QTextFormat::BackgroundBrush))
        words << "back=" + chars.background().color().name();

    const QTextBlockFormat block = document.findBlock(position).blockFormat();
    // The mask drops the vertical alignment flags, which would otherwise keep a case from
    // matching. Left alignment falls to the default and adds no word.
    switch (block.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter: words << "center"; break;
    case Qt::AlignRight: words << "right"; break;
    case Qt::AlignJustify: words << "justify"; break;
    default: break;
    }
    if (block.leftMargin() != 0)
        words << "left=" + QString::number(block.leftMargin());
    if (block.rightMargin() != 0)
        words << "right=" + QString::number(block.rightMargin());
    if (block.textIndent() != 0)
        words << "first=" + QString::number(block.textIndent());
    return words.join(' ');
}

// The lone semicolon at the start makes entry 0 an empty one, the automatic colour. Entry 1 is
// then #ff0000 and entry 2 is #0080ff, since 128 is hex 80.
const QByteArray kColors = R"({\colortbl;\red255\green0\blue0;\red0\green128\blue255;})";
// Rows that use this table without \deff expect Helvetica, font 0, wherever no \f word is in
// force.
const QByteArray kFonts = R"({\fonttbl{\f0\fswiss Helvetica;}{\f1\froman Times New Roman;}})";
}

void TestRtfReader::snippetReads_data()
{
    // The values in each row are streamed in the order of these columns, and QFETCH looks them up
    // by these names and types.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    // "position: formats" for characters worth a look.
    QTest::addColumn<QStringList>("formats");

    QTest::newRow("plain text at the default size") << rtf("hello") << "hello" << QStringList{"0: 12pt"};
    QTest::newRow("leading whitespace before the header") << QByteArray(" \r\n\t{\\rtf1 x}") << "x" << QStringList{};
    QTest::newRow("one delimiting space is eaten, the next is text")
        << rtf(R"(\b  two)") << " two" << QStringList{"0: bold 12pt"};
    QTest::newRow("raw line ends are not text") << rtf("one\r\ntwo\n") << "onetwo" << QStringList{};
    // QByteArrayLiteral takes its length from the literal. A conversion from const char* would
    // stop at the first NUL and the row would test only "a".
    QTest::newRow("NUL bytes are not text") << rtf(QByteArrayLiteral("a\0b\0")) << "ab" << QStringList{};

    // Paragraphs and breaks.
    QTest::newRow("par splits paragraphs") << rtf(R"(one\par two)") << "one\ntwo" << QStringList{};
    QTest::newRow("line breaks inside the paragraph")
        << rtf(R"(one\line two)") << QString("one\u2028two") << QStringList{};
    QTest::newRow("the last par opens no empty paragraph") << rtf(R"(one\par )") << "one" << QStringList{};
    QTest::newRow("an empty paragraph between two") << rtf(R"(one\par\par two)") << "one\n\ntwo" << QStringList{};
    QTest::newRow("backslash before a line end is a par") << rtf("one\\\ntwo") << "one\ntwo" << QStringList{};
    QTest::newRow("tab") << rtf(R"(a\tab b)") << "a\tb" << QStringList{};
    // Position 0 is the mark of the empty paragraph, so describe() reads the block's character
    // format there: \fs40 gives 20pt. The x after it is at position 1 with \fs20, 10pt.
    QTest::newRow("an empty paragraph keeps the size of its mark")
        << rtf(R"(\fs40\par\fs20 x)") << "\nx" << QStringList{"0: 20pt", "1: 10pt"};

    // Character formats.
    QTest::newRow("bold on and off") << rtf(R"(a\b b\b0 c)") << "abc"
                                     << QStringList{"0: 12pt", "1: bold 12pt", "2: 12pt"};
    QTest::newRow("italic on and off") << rtf(R"(a\i b\i0 c)") << "abc"
                                       << QStringList{"0: 12pt", "1: italic 12pt", "2: 12pt"};
    QTest::newRow("underline, ulnone and ul0") << rtf(R"(\ul a\ulnone b\ul c\ul0 d)") << "abcd"
                                               << QStringList{"0: underline 12pt", "1: 12pt",
                                                              "2: underline 12pt", "3: 12pt"};
    QTest::newRow("a group restores the character state")
        << rtf(R"(a{\b\i\ul\fs40 b}c)") << "abc"
        << QStringList{"0: 12pt", "1: bold italic underline 20pt", "2: 12pt"};
    // Every character property is set before \plain, so one that survives the reset shows up in
    // the second probe. The font goes back to the default, font 0, and not to no font.
    QTest::newRow("plain resets every character format")
        << rtf(kColors + kFonts + R"(\f1\b\i\ul\fs40\cf1\highlight2 a\plain b)") << "ab"
        << QStringList{"0: bold italic underline 20pt font=Times New Roman color=#ff0000 back=#0080ff",
                       "1: 12pt font=Helvetica"};
    QTest::newRow("words that only start like known ones change nothing")
        << rtf(R"(\ab\ai\afs40\uld x)") << "x" << QStringList{"0: 12pt"};
    // 28 half-points are 14pt and 23 are 11.5pt, so the division must keep the half. \fs without a
    // number returns to the default of 12pt.
    QTest::newRow("font sizes in half-points") << rtf(R"(\fs28 a\fs23 b\fs c)") << "abc"
                                               << QStringList{"0: 14pt", "1: 11.5pt", "2: 12pt"};
    // Sizes are held between 1pt and 1638pt. The first number is also too long for a 32-bit
    // integer, so it must saturate and not wrap to some small or negative size.
    QTest::newRow("font sizes clamped")
        << rtf(R"(\fs99999999999999999 a\fs0 b\fs-8 c)") << "abc"
        << QStringList{"0: 1638pt", "1: 1pt", "2: 1pt"};

    // Fonts.
    QTest::newRow("font table in groups") << rtf(kFonts + R"(a\f1 b\f0 c)") << "abc"
                                          << QStringList{"0: 12pt font=Helvetica",
                                                         "1: 12pt font=Times New Roman",
                                                         "2: 12pt font=Helvetica"};
    // With no inner groups, the semicolon alone separates the entries and each \f word starts the
    // next one.
    QTest::newRow("font table without groups")
        << rtf(R"({\fonttbl\f0 Arial;\f1 Courier New;}\f1 x)") << "x"
        << QStringList{"0: 12pt font=Courier New"};
    // Here the end of the group must store the entry, because no semicolon does.
    QTest::newRow("font entry without a semicolon")
        << rtf(R"({\fonttbl{\f0 Arial}}x)") << "x" << QStringList{"0: 12pt font=Arial"};
    // The nested groups stand on both sides of the name. Skipping them must leave the entry open,
    // so that "Arial" is still collected and stored under font 0.
    QTest::newRow("panose and alternative names are not part of the name")
        << rtf(R"({\fonttbl{\f0{\*\panose 020b0604020202020204}Arial{\*\falt Helv};}}x)") << "x"
        << QStringList{"0: 12pt font=Arial"};
    QTest::newRow("hex escape in a font name")
        << rtf(R"({\fonttbl{\f0 Caf\'e9 Sans;}}x)") << "x" << QStringList{"0: 12pt font=Caf\u00e9 Sans"};
    // \deff1 comes before the table that names font 1, so the number has to be kept until the name
    // is known.
    QTest::newRow("deff names the default font, also after plain")
        << rtf(R"(\deff1{\fonttbl{\f0 Arial;}{\f1 Courier;}}a\f0 b\plain c)") << "abc"
        << QStringList{"0: 12pt font=Courier", "1: 12pt font=Arial", "2: 12pt font=Courier"};
    QTest::newRow("a font not in the table sets no family")
        << rtf(kFonts + R"(\f7 x)") << "x" << QStringList{"0: 12pt"};

    // Colours.
    QTest::newRow("text colours, auto and out of range")
        << rtf(kColors + R"(a\cf1 b\cf2 c\cf0 d\cf9 e\cf-1 f)") << "abcdef"
        << QStringList{"0: 12pt", "1: 12pt color=#ff0000", "2: 12pt color=#0080ff", "3: 12pt",
                       "4: 12pt", "5: 12pt"};
    // Both words set the same background: \cb2 replaces the colour from \highlight1, and
    // \highlight0 removes it although \cb set it last.
    QTest::newRow("highlight and cb colour the background")
        << rtf(kColors + R"(\highlight1 a\cb2 b\highlight0 c)") << "abc"
        << QStringList{"0: 12pt back=#ff0000", "1: 12pt back=#0080ff", "2: 12pt"};
    // Without a leading semicolon, entry 0 holds a real colour. \cf0 then means explicit black,
    // which describe() reports as color=#000000, unlike the automatic entry in kColors.
    QTest::newRow("colour table entry given in full first")
        << rtf(R"({\colortbl\red0\green0\blue0;\red1\green2\blue3;}\cf0 a\cf1 b)") << "ab"
        << QStringList{"0: 12pt color=#000000", "1: 12pt color=#010203"};

    // Paragraph formats.
    QTest::newRow("alignments") << rtf(R"(\qc c\par\qr r\par\qj j\par\ql l)") << "c\nr\nj\nl"
                                << QStringList{"0: 12pt center", "2: 12pt right", "4: 12pt justify",
                                               "6: 12pt"};
    // There are 1440 twips to an inch and the document counts 96 units to an inch, so a value is
    // divided by 15: 1440 gives 96, 720 gives 48 and -360 gives -24.
    QTest::newRow("indents in twips") << rtf(R"(\li1440\ri720\fi-360 x)") << "x"
                                      << QStringList{"0: 12pt left=96 right=48 first=-24"};
    // The limit is 2112 units, or 31680 twips, in both directions.
    QTest::newRow("indents clamped") << rtf(R"(\li99999999999\fi-99999999999 x)") << "x"
                                     << QStringList{"0: 12pt left=2112 first=-2112"};
    QTest::newRow("pard resets paragraph formats")
        << rtf(R"(\qc\li720 a\par\pard b)") << "a\nb" << QStringList{"0: 12pt center left=48", "2: 12pt"};
    QTest::newRow("pard keeps character formats")
        << rtf(R"(\b\qc a\par\pard b)") << "a\nb" << QStringList{"2: bold 12pt"};
    // \qc comes after the "a", yet position 0 is centred: what counts is the paragraph format in
    // force when the paragraph ends, not when its text starts.
    QTest::newRow("alignment given mid-paragraph covers the paragraph")
        << rtf(R"(a\qc b\par)") << "ab" << QStringList{"0: 12pt center"};
    // \par lies inside the group, so the first paragraph is finished while \qc still holds. The
    // closing brace then takes the centring away before "b" is laid down.
    QTest::newRow("a group restores paragraph formats")
        << rtf(R"({\qc a\par}b)") << "a\nb" << QStringList{"0: 12pt center", "2: 12pt"};

    // Escapes and code pages.
    QTest::newRow("hex escapes in 1252") << rtf(R"(caf\'e9 \'C9)") << "caf\u00e9 \u00c9" << QStringList{};
    QTest::newRow("1252 double quotes") << rtf(R"(\'93quoted\'94)") << "\u201cquoted\u201d" << QStringList{};
    QTest::newRow("1252 euro") << rtf(R"(\'80 5)") << "\u20ac 5" << QStringList{};
    QTest::newRow("1252 ellipsis, dashes, trademark, Y diaeresis")
        << rtf(R"(\'85\'96\'97\'99\'9f)") << "\u2026\u2013\u2014\u2122\u0178" << QStringList{};
    // The bytes 93 and 94 are curly quotes in code page 1252 but control characters in Latin-1, so
    // a plain widening of bytes to characters would fail here.
    QTest::newRow("raw 8-bit text goes through the code page too")
        << rtf("\x93x\x94") << "\u201cx\u201d" << QStringList{};
    QTest::newRow("hex escape takes the current format")
        << rtf(R"(\b\'e9)") << "\u00e9" << QStringList{"0: bold 12pt"};
    QTest::newRow("ansicpg 1251") << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'c4\'e0})") << "\u0414\u0430"
                                  << QStringList{};
    // 8364 is hex 20AC, the euro sign. The question mark is the one fallback character to skip and
    // the 5 must stay.
    QTest::newRow("unicode escape skips one fallback") << rtf(R"(\u8364?5)") << "\u20ac5" << QStringList{};
    // The number is a signed 16-bit value: -255 + 65536 = 65281, which is hex FF01.
    QTest::newRow("negative unicode escape") << rtf(R"(\u-255?)") << "\uff01" << QStringList{};
    QTest::newRow("uc0: no fallback") << rtf(R"(\uc0\u8364 x)") << "\u20acx" << QStringList{};
    QTest::newRow("uc2: two fallbacks") << rtf(R"(\uc2\u8220??x)") << "\u201cx" << QStringList{};
    QTest::newRow("a hex escape is one fallback") << rtf(R"(\u8220\'93x)") << "\u201cx" << QStringList{};
    // Three fallbacks are announced but the group holds only one. The count left over must be
    // dropped at the brace, or it would swallow the x.
    QTest::newRow("fallback ends at the group's end") << rtf(R"({\uc3\u8364?}x)") << "\u20acx" << QStringList{};
    QTest::newRow("uc is restored with the group") << rtf(R"({\uc0}\u8364?x)") << "\u20acx" << QStringList{};
    // Adding 65536 gives D83D and DE0A in hex, the two halves of U+1F60A. The fallback between
    // them must not part the pair.
    QTest::newRow("surrogate pair") << rtf(R"(\u-10179?\u-8694?)") << QString::fromUtf8("\xF0\x9F\x98\x8A")
                                    << QStringList{};

    // Symbols.
    QTest::newRow("symbol words")
        << rtf(R"(\emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet)")
        << "\u2014\u2013\u2018\u2019\u201c\u201d\u2022" << QStringList{};
    // \~ is a no-break space and \_ a no-break hyphen. \- marks an optional hyphen and leaves
    // nothing, so b and c join up.
    QTest::newRow("control symbols") << rtf(R"(a\~b\-c\_d\{\}\\)") << "a\u00a0bc\u2011d{}\\" << QStringList{};
    QTest::newRow("literal brace takes the current format")
        << rtf(R"(\i\{)") << "{" << QStringList{"0: italic 12pt"};

    // Destinations that leave no text.
    QTest::newRow("starred unknown destination") << rtf(R"({\*\unknown hidden {nested}}x)") << "x" << QStringList{};
    QTest::newRow("stylesheet") << rtf(R"({\stylesheet{\s0 Normal;}{\s1\b heading 1;}}x)") << "x"
                                << QStringList{"0: 12pt"};
    QTest::newRow("info") << rtf(R"({\info{\title T}{\author A}}x)") << "x" << QStringList{};
    QTest::newRow("picture") << rtf(R"({\pict\pngblip 89504e47}x)") << "x" << QStringList{};
    QTest::newRow("header and footer") << rtf(R"({\header H}{\footer F}{\headerl L}{\footerf G}x)") << "x"
                                       << QStringList{};
    QTest::newRow("footnote") << rtf(R"(x{\footnote N})") << "x" << QStringList{};
    // The second table has no star, so its word must be known by name for its group to be skipped.
    QTest::newRow("list tables") << rtf(R"({\*\listtable{\list L}}{\listoverridetable{\listoverride O}}x)")
                                 << "x" << QStringList{};
    QTest::newRow("generator") << rtf(R"({\*\generator Riched20 10.0;}x)") << "x" << QStringList{};
    QTest::newRow("unstarred generator") << rtf(R"({\generator Writer;}x)") << "x" << QStringList{};
    QTest::newRow("xml and theme parts")
        << rtf(R"({\xmlnsmanager X}{\themedata 0a}{\datastore 0b}{\latentstyles\lsdstimax376 L}x)")
        << "x" << QStringList{};
    QTest::newRow("field shows its result only")
        << rtf(R"({\field{\*\fldinst HYPERLINK "a"}{\fldrslt link}})") << "link" << QStringList{};
    QTest::newRow("an unknown word in a plain group keeps the text")
        << rtf(R"({\unknownword shown})") << "shown" << QStringList{};
    // Three of the four braces are the binary data and the fourth closes the picture. Counting any
    // of the three as a closing brace would end the document before the x.
    QTest::newRow("binary data in a picture is not read as RTF")
        << rtf(R"({\pict\bin3 }}}}x)") << "x" << QStringList{};
    QTest::newRow("binary data in the body is dropped") << rtf(R"(a\bin2 zzb)") << "ab" << QStringList{};
    QTest::newRow("text after the document's end") << QByteArray(R"({\rtf1 a}b)") << "a" << QStringList{};
}

void TestRtfReader::snippetReads()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(QStringList, formats);

    QTextDocument document;
    QVERIFY(RtfReader::Load(&document, data));
    QCOMPARE(textOf(document), text);
    for (const QString& probe : formats) {
        // A probe such as "2: 12pt" is split at its first colon. The position is then put in front
        // of the description again, so a mismatch prints both strings with the place they refer
        // to.
        const int colon = probe.indexOf(u':');
        const int position = probe.left(colon).toInt();
        QCOMPARE(QString::number(position) + ": " + describe(document, position), probe);
    }
}

void TestRtfReader::licenseAgreementReads()
{
    QFile file(QFINDTESTDATA("../../resources/Help/License.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    QVERIFY(RtfReader::Load(&document, file.readAll()));

    const QStringList paragraphs = textOf(document).split(u'\n');
    // Pinned to the agreement's present wording and layout: a change to its paragraphs has to be
    // followed here and in the indexes below.
    QCOMPARE(paragraphs.size(), 20);
    QCOMPARE(paragraphs.first(), "Q9 Utility for Linux: User Agreement");
    QCOMPARE(describe(document, 0), "bold 14pt font=Helvetica");
    // The blank line under the title is at the body's size.
    QCOMPARE(paragraphs[1], "");
    // This paragraph is empty, so the probe reads the format of its mark.
    QCOMPARE(describe(document, document.findBlockByNumber(1).position()), "11pt font=Helvetica");
    QVERIFY(paragraphs[2].startsWith("Please read this agreement"));
    QVERIFY(paragraphs[2].contains("By clicking \"Yes\" you accept it;"));
    QCOMPARE(describe(document, document.findBlockByNumber(2).position()), "11pt font=Helvetica");
    QCOMPARE(paragraphs[4], "1. What the program does");
    QCOMPARE(describe(document, document.findBlockByNumber(4).position()), "bold 11pt font=Helvetica");
    QVERIFY(paragraphs[5].startsWith("The Q9 Utility reads"));
    QCOMPARE(describe(document, document.findBlockByNumber(5).position()), "11pt font=Helvetica");
    QCOMPARE(paragraphs.last(), "Do you accept this agreement?");
}

// Shaped like what a word processor saves: tables and parts the reader skips,
// associated-font words it must not mistake for formats, and a field.
void TestRtfReader::wordProcessorDocumentReads()
{
    // Each formatted paragraph carries decoys beside the real words, such as \ab\af0\afs32 next to
    // \b\f37\fs32. The skipped groups after the last \par must not open another paragraph, and the
    // line ends inside the literal are raw ones that add no text.
    const QByteArray data = R"({\rtf1\adeflang1025\ansi\ansicpg1252\uc1\adeff31507\deff0\stshfdbch31505
{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}
{\f37\fbidi \fswiss\fcharset0\fprq2{\*\panose 020f0502020204030204}Calibri;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;}
{\*\defchp \f31506\fs22 }{\*\defpap \ql \li0\ri0\sa160\sl259\slmult1 }
{\stylesheet{\ql \li0\ri0\sa160\sl259\slmult1\widctlpar \rtlch\fcs1 \af31507\afs22 \ltrch\fcs0
\f31506\fs22\lang1033 \snext0 \sqformat \spriority0 Normal;}{\*\cs10 \additive \ssemihidden Default Paragraph Font;}}
{\*\rsidtbl \rsid1516845\rsid9786573}{\*\mmathPr\mmathFont34\mbrkBin0}
{\info{\title Q9 notes}{\author Someone}{\creatim\yr2024\mo3\dy1\hr10\min5}{\version1}}
{\*\xmlnsmanager {\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}
\paperw11906\paperh16838\margl1440\margr1440 \widowctrl
{\header \pard\plain \qc Header text\par}
{\footer \pard\plain Page {\field{\*\fldinst PAGE}{\fldrslt 1}}\par}
\pard\plain \ltrpar\s1\qc\li0\ri0\sb240\sa60 \rtlch\fcs1 \ab\af0\afs32 \ltrch\fcs0 \b\f37\fs32\cf2 Firmware notes\par
\pard\plain \ltrpar\ql\li720\ri0\fi-360 \f37\fs22 Keep the Q9\rquote s cable in\~place \endash  always.\par
\pard\plain \f0\fs24 Price: \'80 10, {\i really}\line next line\par
{\*\themedata 504b030414000600}
{\*\datastore 010500000200}
{\*\latentstyles\lsdstimax376\lsdlockeddef0{\lsdlockedexcept \lsdqformat1 \lsdpriority0 \lsdlocked0 Normal;}}}
)";
    QTextDocument document;
    QVERIFY(RtfReader::Load(&document, data));
    QCOMPARE(textOf(document),
             QString("Firmware notes\n"
                     "Keep the Q9\u2019s cable in\u00a0place \u2013 always.\n"
                     "Price: \u20ac 10, really\u2028next line"));
    // \fs32 gives 16pt. \cf2 is blue because the table starts with an empty entry 0 and black is
    // entry 1.
    QCOMPARE(describe(document, 0), "bold 16pt font=Calibri color=#0000ff center");
    const int second = document.findBlockByNumber(1).position();
    QCOMPARE(describe(document, second), "11pt font=Calibri left=48 first=-24");
    const int third = document.findBlockByNumber(2).position();
    QCOMPARE(describe(document, third), "12pt font=Times New Roman");
    // The offset is the length of the text before "really", 13 characters, so the probe lands on
    // its first letter, inside the italic group.
    QCOMPARE(describe(document, third + QString("Price: \u20ac 10, ").size()), "italic 12pt font=Times New Roman");
}

void TestRtfReader::loadReplacesEarlierContent()
{
    // One document goes through all three loads on purpose. The first leaves centred, bold 20pt
    // text behind, and any of it that leaked into the next load would show in the description.
    QTextDocument document;
    QVERIFY(RtfReader::Load(&document, rtf(R"(\qc\b\fs40 first\par second)")));
    QVERIFY(RtfReader::Load(&document, rtf("new")));
    QCOMPARE(textOf(document), "new");
    QCOMPARE(describe(document, 0), "12pt");

    // A false result still replaces the content: it says that the data was not RTF, not that
    // nothing was loaded.
    QVERIFY(!RtfReader::Load(&document, "plain"));
    QCOMPARE(textOf(document), "plain");
    QVERIFY(charFormatAt(document, 0).fontWeight() < QFont::Bold);
    // Loading is not an edit to undo.
    QVERIFY(!document.isUndoAvailable());
}

void TestRtfReader::otherDataShownAsPlainText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, and e is one.
    QTest::newRow("UTF-8 text") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e\nzwei") << "Gr\u00fc\u00dfe\nzwei";
    // A lone E9 byte starts a UTF-8 sequence that never ends, so decoding as UTF-8 fails and the
    // byte is read as Latin-1.
    QTest::newRow("Latin-1 when not UTF-8") << QByteArray("caf\xe9") << "caf\u00e9";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("RTF header not at the start") << QByteArray(R"(note {\rtf1 x})") << R"(note {\rtf1 x})";
    QTest::newRow("brace without rtf") << QByteArray(R"({\rt1 x})") << R"({\rt1 x})";
    // Control words are case-sensitive, so this is not a header.
    QTest::newRow("upper-case header") << QByteArray(R"({\RTF1 x})") << R"({\RTF1 x})";
}

void TestRtfReader::otherDataShownAsPlainText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);

    QTextDocument document;
    QVERIFY(!RtfReader::Load(&document, data));
    // Paragraph separators come out of toPlainText() as "\n", which is how the rows write their
    // line ends.
    QCOMPARE(document.toPlainText(), text);
}

namespace {
constexpr int kMegabyte = 1 << 20;

// Hostile data of about the size given, made alike at every size.
using HostileData = std::function<QByteArray(int size)>;

// One entry serves both hostile tests. The text is what make(size) must show; the cost test
// ignores it and also calls make with a quarter of the size, so a maker has to cope with sizes
// smaller than its own.
struct GrowingCase {
    const char* name;
    HostileData make;
    int size;       // as large as the case is read
    QString text;   // null: anything goes as long as it ends
};

// A megabyte of unformatted text, one piece over and over: as the file
// holds it and as the reader shows it.
GrowingCase plainRun(const char* name, const QByteArray& piece, const QString& shown)
{
    // The piece is captured by value because the maker outlives this call. It must not be empty,
    // as its size is a divisor. The same rounded-down count is used for data and expected text: 26
    // letters fit 40329 times into a megabyte.
    return {name, [piece](int n) { return rtf(piece.repeated(n / piece.size())); }, kMegabyte,
            shown.repeated(kMegabyte / piece.size())};
}

// The hostile cases that grow with their data.
QList<GrowingCase> growingCases()
{
    // A fixed seed, so that a failure can be run again. The leading braces keep
    // the random closing ones from ending the document early.
    const auto noise = [](auto nextPiece) {
        // The seed lives inside the maker, so each call restarts the same sequence. The data for a
        // quarter of the size is thus the beginning of the data for the whole, and the two runs
        // are comparable.
        return [nextPiece](int size) {
            quint32 seed = 12345;
            const auto next = [&seed] {
                // The unsigned product wraps at 32 bits, which is well defined. Only the upper 16
                // bits are handed out, since the low bits of such a generator repeat after short
                // periods.
                seed = seed * 1103515245u + 12345u;
                return seed >> 16;
            };
            QByteArray data = "{\\rtf1 " + QByteArray(1000, '{');
            while (data.size() < size)
                data.append(nextPiece(next()));
            return data;
        };
    };
    // Some tokens are cut short so that they join with whatever follows: a lone backslash before
    // "{" makes a literal brace, and "\b" before "x" makes an unknown word.
    static const char* const tokens[] = {"{", "}", "\\b", "\\u-5", "\\'", "\\'9", "\\bin3 ", "x", "\\par", "\\*",
                                         "\\uc7", "\\fs-1", "\\f", "\\fonttbl", "\\colortbl", ";", "\\red300",
                                         "\\pict", "\\line", "\\", "\\plain", "\\pard\\qc\\li-99"};
    // The divisors are the lengths of the repeated pieces, 9 for "\b a\b0 b" and 18 for a font
    // entry, so the data stays close to n bytes. The skipped-groups case turns each pair of braces
    // into one starred group, so 200000 braces give 100000 levels. An expected "" is still
    // compared, while QString() is null and is not.
    return {
        {"a megabyte of open braces", [](int n) { return "{\\rtf1 ok" + QByteArray(n, '{'); }, kMegabyte, "ok"},
        // The closing braces past the cap must still pair up: "tail" lies after the end.
        {"deep nesting closed again",
         [](int n) { return "{\\rtf1 " + QByteArray(n / 2, '{') + "deep" + QByteArray(n / 2, '}') + " after}tail"; },
         200000, "deep after"},
        {"deep nesting of skipped groups", [](int n) { return "{\\rtf1 " + QByteArray(n, '{').replace("{{", "{\\*") + "x"; },
         200000, ""},
        {"a megabyte of NUL bytes", [](int n) { return "{\\rtf1 " + QByteArray(n, '\0') + "x}"; }, kMegabyte, "x"},
        {"a megabyte-long control word", [](int n) { return "{\\rtf1 \\" + QByteArray(n, 'a') + " x}"; }, kMegabyte,
         "x"},
        {"a megabyte-long number", [](int n) { return "{\\rtf1 \\fs" + QByteArray(n, '9') + " x}"; }, kMegabyte, "x"},
        // QTextDocument's own insertion takes most of the time for these two;
        // a quarter megabyte keeps the sanitized build quick.
        {"a quarter megabyte of format changes", [](int n) { return rtf(QByteArray("\\b a\\b0 b").repeated(n / 9)); },
         kMegabyte / 4, QString()},
        {"a quarter megabyte of paragraphs", [](int n) { return rtf(QByteArray("\\par").repeated(n / 4)); },
         kMegabyte / 4, QString()},
        {"a megabyte of unicode escapes", [](int n) { return rtf(QByteArray("\\u8364?").repeated(n / 7)); }, kMegabyte,
         QString()},
        {"a megabyte of font entries",
         [](int n) { return rtf("{\\fonttbl" + QByteArray("{\\f99999999999 X;}").repeated(n / 18) + "}\\f99999 x"); },
         kMegabyte, "x"},
        {"a megabyte of colour entries",
         [](int n) { return rtf("{\\colortbl" + QByteArray(n, ';') + "}\\cf999999\\cb-7 x"); }, kMegabyte, "x"},
        // However long, unformatted text is one run: gathered in one piece,
        // or grown by a piece at a time between line breaks.
        plainRun("a megabyte of plain letters", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"),
        plainRun("a megabyte of words and raw line ends", "plain words\r\n", "plain words"),
        plainRun("a megabyte of lines", "a line\\line ", "a line" + QString(QChar::LineSeparator)),
        {"a megabyte of random bytes", noise([](quint32 r) { return QByteArray(1, char(r)); }), kMegabyte, QString()},
        {"a megabyte of random RTF tokens",
         noise([](quint32 r) { return QByteArray(tokens[r % std::size(tokens)]); }), kMegabyte, QString()},
    };
}

// CPU time of this thread: what a parse costs, however long a busy machine
// keeps it waiting for a core.
double threadCpuMs()
{
    timespec t{};
    // Counts only the calling thread, so work that Load handed to another thread would not be
    // seen. Seconds and nanoseconds are joined as milliseconds: 2 s and 500000 ns give 2000.5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The document is built before the first reading and destroyed after the second, so only Load is
// measured. The callers make the data beforehand for the same reason.
double loadCpuMs(const QByteArray& data)
{
    QTextDocument document;
    const double before = threadCpuMs();
    RtfReader::Load(&document, data);
    return threadCpuMs() - before;
}
}

// Lets a test column carry the maker function itself. The macro has to stand outside any namespace
// and before the first use of the type in a column.
Q_DECLARE_METATYPE(HostileData)

void TestRtfReader::hostileDataEnds_data()
{
    QTest::addColumn<QByteArray>("data");
    // A null text: anything goes as long as it ends.
    QTest::addColumn<QString>("text");

    QTest::newRow("more closing braces than opened") << QByteArray("{\\rtf1 a}}}}}b") << "a";
    QTest::newRow("only the header") << QByteArray("{\\rtf") << "";
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << "a";
    QTest::newRow("hex escape cut off") << QByteArray("{\\rtf1 a\\'") << "a";
    QTest::newRow("hex escape with one digit at the end") << QByteArray("{\\rtf1 a\\'4") << "a";
    // Only the backslash and the quote are dropped. The two letters are not hex digits, so they
    // stay as text.
    QTest::newRow("hex escape with no hex digits") << QByteArray("{\\rtf1 a\\'zzb}") << "azzb";
    QTest::newRow("unicode escape cut off") << QByteArray("{\\rtf1 a\\u") << "a";
    // A minus sign with no digit after it is not part of a number, so it is shown.
    QTest::newRow("unicode escape with only a sign") << QByteArray("{\\rtf1 a\\u-") << "a-";
    QTest::newRow("unicode escape without its fallback") << QByteArray("{\\rtf1 a\\u8364") << "a\u20ac";
    // The number yields no character, but its fallback is still skipped; otherwise the text would
    // be "?x".
    QTest::newRow("unicode number out of range") << QByteArray("{\\rtf1 \\u99999999999999999999?x}") << "x";
    // The count is far beyond the data, yet skipping stops at the inner closing brace and "kept"
    // is read.
    QTest::newRow("huge fallback count") << QByteArray("{\\rtf1 {\\uc999999999999\\u8364 lost}kept}") << "\u20ackept";
    // The length runs past the end, so the rest of the data goes with it, closing brace included,
    // and reading simply ends.
    QTest::newRow("binary length beyond the data") << QByteArray("{\\rtf1 a\\bin99999999999 bcd}") << "a";
    QTest::newRow("negative binary length") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
    QTest::newRow("unterminated font table") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial") << "";
    // The data is built here at full size, so this table holds many megabytes while the test runs.
    for (const GrowingCase& growing : growingCases())
        QTest::newRow(growing.name) << growing.make(growing.size) << growing.text;
}

void TestRtfReader::hostileDataEnds()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);

    QTextDocument document;
    // Load must return true even for broken data: the header alone decides that it is RTF, and
    // damage further on only limits what is shown.
    QVERIFY(RtfReader::Load(&document, data));
    // isNull() and not isEmpty(): several rows expect an empty text, and isEmpty() would leave
    // them unchecked.
    if (!text.isNull())
        QCOMPARE(textOf(document), text);
}

void TestRtfReader::hostileDataCostsInProportionToItsSize_data()
{
    // The row carries the maker instead of bytes because the test needs the same kind of data at
    // two sizes.
    QTest::addColumn<HostileData>("make");
    QTest::addColumn<int>("size");
    for (const GrowingCase& growing : growingCases())
        QTest::newRow(growing.name) << growing.make << growing.size;
}

// A step whose cost grows with what was read before it makes a large file
// take minutes. Four times the data costs a linear reader about four times
// the CPU time, up to five where QTextDocument's own insertion takes most of
// it, and a quadratic one up to sixteen, on an idle machine and a busy one
// alike.
void TestRtfReader::hostileDataCostsInProportionToItsSize()
{
    QFETCH(HostileData, make);
    QFETCH(int, size);
    const QByteArray quarter = make(size / 4);
    const QByteArray whole = make(size);
    // The cheapest of several runs each, taken in turn: a run slowed by a
    // neighbour on its core's caches counts least. Cheap data gets more
    // runs, so that a few microseconds of a switch weigh little.
    double quarterMs = std::numeric_limits<double>::max();
    double wholeMs = std::numeric_limits<double>::max();
    double spentMs = 0;
    // At least three runs, then more until the whole has cost 50 ms in sum or 100 runs are done. A
    // case of 10 ms gets five runs, one of 1 ms fifty and one of 40 ms three.
    for (int run = 0; run < 3 || (spentMs < 50 && run < 100); ++run) {
        quarterMs = std::min(quarterMs, loadCpuMs(quarter));
        const double ms = loadCpuMs(whole);
        wholeMs = std::min(wholeMs, ms);
        spentMs += ms;
    }
    // Eight lies between the factor of five allowed for linear reading and the sixteen of
    // quadratic reading. With 10 ms for the quarter, 45 ms for the whole passes and 160 ms fails.
    QVERIFY2(wholeMs < 8 * quarterMs,
             qPrintable(QStringLiteral("%1 ms for a quarter, %2 ms for the whole").arg(quarterMs).arg(wholeMs)));
}

// The class is declared in this source file, so its generated moc code has to be included after
// it, or the test's meta-object would not link.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
