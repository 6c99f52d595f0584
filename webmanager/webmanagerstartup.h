#pragma once

#include <QString>
#include <QtGlobal>

// The full path of the configuration file "conf/VardeonWebManager.ini" of the program
// folder. Creates conf/, data/ and logs/ when missing and, on a first start, copies the
// built-in default configuration there (owner-only). An existing file is never touched.
QString searchConfigFile();

// Makes the web manager's resources (":/etc/...") available; call once before use.
void initWebManagerResources();

// Message handler: writes each diagnostic to standard error as the line Qt's default handler
// prints (formatted by qFormatLogMessage, so QT_MESSAGE_PATTERN applies), but with one
// write(2) instead of stdio. Every connection thread logs several lines per request, and the
// stdio lock of stderr made busy connections queue behind each other. A connection thread's
// debug and info lines are written together (DiagnosticBatch); warnings and worse at once.
void writeDiagnosticToStandardError(
    QtMsgType type, const QMessageLogContext &context, const QString &message);
