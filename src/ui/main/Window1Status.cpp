/*
 * Writes status messages to the main log, the load window's activity log or both, and connects the
 * main log's text, key and mouse events. SetStatus reads the message and the routing flags from
 * Globals, so callers must set those before calling it.
 */
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/TextArea.h"
#include "ui/LogEditing.h"
#include "ui/dialogs/MyMsgBoxWin.h"

#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// The view starts this many lines above the end of the text.
constexpr int kLinesAboveEnd = 5;

void appendLine(QTextEdit* area, const QString& line)
{
    TextArea::AppendText(area, line + u'\n');
    TextArea::SetScrollPosition(area, TextArea::LineNumAtCharPos(area, TextArea::TextLength(area)) - kLinesAboveEnd);
    // Painted at the next event processing, with whatever else changed.
    area->update();
}
}

void Window1::UpdateTimeStamp()
{
    const QString sqlDateTime = Clock::LocalNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Keeps the last eight characters, the time, plus a space: a text ending in "14:03:07" gives
    // "14:03:07 ".
    Globals::mTIMESTAMP = sqlDateTime.right(8) + u' ';
}

void Window1::SetStatus()
{
    UpdateTimeStamp();
    // Outside a firmware load only the main log is written. During a load the activity log gets
    // the message without a time, and the main log joins in only if m_UpdateStatusField is set.
    if (!Globals::m_loadingfirmware || Globals::m_UpdateStatusField)
        appendLine(StatusField, Globals::mTIMESTAMP + Globals::m_StatusMsg);
    if (Globals::m_loadingfirmware)
        appendLine(LoadWindow::instance()->ActivityLog, Globals::m_StatusMsg);
}

void Window1::BindStatusFieldEvents()
{
    connect(StatusField, &QTextEdit::textChanged, this, &Window1::StatusField_TextChange);
    LogEditing::Bind(
        StatusField, [this](const QString& key) { return StatusField_KeyDown(key); },
        [this](int x, int y, bool contextualClick) { return StatusField_MouseDown(x, y, contextualClick); });
}

void Window1::StatusField_TextChange() { TextArea::MoveCaretToEnd(StatusField); }

bool Window1::StatusField_MouseDown(int x, int y, bool contextualClick)
{
    return LogEditing::MouseDown(StatusField, x, y, contextualClick);
}

bool Window1::StatusField_KeyDown(const QString& key)
{
    return LogEditing::KeyDown(StatusField, key);
}

void Window1::MyMsgBox(const QString& message)
{
    MyMsgBoxWin* window = MyMsgBoxWin::instance();
    // The window is shared, so a second message replaces the text of one still open.
    window->MyMsgBoxText->setText(message);
    // Shown without waiting; an open window is reused and brought to the front.
    window->show();
    window->raise();
    window->activateWindow();
}
