#pragma once

#include <QByteArray>

class QTextDocument;

// Turns an RTF document into a styled text document, for the program's
// agreement and document windows (Qt has no RTF reader of its own).
namespace RtfReader {

// Replaces the document's content with the RTF data. Data that is not RTF
// is shown as plain text and false returned. Malformed input never crashes
// or hangs.
bool Load(QTextDocument* document, const QByteArray& data);

}
