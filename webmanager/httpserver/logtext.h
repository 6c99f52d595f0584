#pragma once

#include <QByteArray>

// Text from a client made safe for one log line: every control byte (line feeds and carriage
// returns among them) and the percent sign are written as %XX, so no client can begin a line
// of its own in the log, and the text reads as it would in a URL.
QByteArray logText(const QByteArray &text);
