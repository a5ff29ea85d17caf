#pragma once

#include <QString>
#include <QtGlobal>

// The link to the Q9 on Window1::instance()->Serial1: finds the rate it
// answers at, tells its boot loader from its main firmware and reads the
// revision of every firmware item into Globals. Every exchange polls the
// port on the GUI thread. The rest of the program calls only Refresh.
namespace RadioState {

// From MCU revision 01.10 on the SVGA and the FPGAs can be read and loaded.
inline constexpr double kSvgaMinimumMcu = 110;

// The answer of the current command exchange as it comes in; after a proper
// answer, its data part.
inline QString strResult;
// The revision of the last revision query as text and as hundredths, or
// "99.99" and 9999 when that query gave no usable revision.
inline QString strVersionResult;
inline double dwVersionResult = 0;

// Senses the device and reads its revisions; while that fails, tries again up
// to count more times. True when the last revision query sent succeeded.
bool Refresh(qint64 count);

// Finds the rate and the firmware state; true when a device answered.
bool SenseStatus(qint64 passes);
// Tries the four rates; the rate that answered, 0 when none did.
double SenseBaudRate(qint64 passes);
// Probes one rate; setting is the port's own value for it.
bool TestBaudRate(double rate, int setting, bool& found);
// Stores the firmware state; any state but "BootLoader" or "Main" clears
// the rate and the revisions it invalidates. True for those two.
bool setStatus(const QString& state);

// One command exchange of up to six sends; the answer's data in strResult.
bool SendReadCommand(const QString& command);
// One revision query; the revision in strVersionResult and dwVersionResult.
bool SendReadVersionCommand(const QString& command);
// Reads all revisions the device offers into Globals; fails at once, with
// the MCU as not read, when the MCU's query gets no proper answer.
bool ReadFirmWareVersions();

}
