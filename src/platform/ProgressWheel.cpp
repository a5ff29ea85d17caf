/*
 * Shows an arc of 270 degrees and moves it on by 30 degrees every 50 ms, a full turn in 600 ms.
 * The timer's tick changes the angle and asks for a repaint, and paintEvent only reads it.
 */
#include "platform/ProgressWheel.h"

#include <QPainter>

namespace {
constexpr int kTurnPeriodMs = 50;
constexpr int kStepDegrees = 30;
constexpr int kArcDegrees = 270;
constexpr int kPenWidth = 3;
}

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

void ProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), kPenWidth, Qt::SolidLine, Qt::RoundCap));
    // Half the pen's width lies outside the arc's rectangle, so without the inset the widget's
    // edges would cut it.
    const int inset = kPenWidth;
    // QPainter counts arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(rect().adjusted(inset, inset, -inset, -inset), -m_angle * 16, kArcDegrees * 16);
}

// Turning only while shown: a hidden wheel costs nothing.
void ProgressWheel::showEvent(QShowEvent*) { m_turn.start(kTurnPeriodMs); }

void ProgressWheel::hideEvent(QHideEvent*) { m_turn.stop(); }
