#pragma once

// The ways a USB-serial adapter hands the simulated Q9's answers over, as
// rows of a table: one behaviour checked under each.

#include "Q9Simulator.h"

#include <QTest>

namespace AdapterDelivery {

// Columns "byteGapMs" and "tickMs" (the ticks then fall inside every answer).
inline void addColumns()
{
    QTest::addColumn<int>("byteGapMs");
    QTest::addColumn<int>("tickMs");
}

// The answers at once, every answer byte on its own byteGapMs apart, and
// 16 ms adapter ticks that split every answer.
inline void addRows(int byteGapMs)
{
    QTest::newRow("answers at once") << 0 << 0;
    QTest::newRow(QByteArray("every answer byte " + QByteArray::number(byteGapMs) + " ms apart")) << byteGapMs << 0;
    QTest::newRow("16 ms adapter ticks splitting every answer") << 0 << 16;
}

inline void apply(q9sim::Q9Simulator& sim, int byteGapMs, int tickMs)
{
    sim.setReplyByteGap(byteGapMs);
    sim.setAdapterTick(tickMs);
    sim.setTickSplitsEveryAnswer(tickMs > 0);
}

}
