#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

// Renders an ink point string (see inkpoints.h) into a 1404 x 1872 PNG at outPath.
//
// Without a background the ink is drawn black on a transparent page (the overlays the
// editors lay over a form); with a background image the ink is drawn blue over the form,
// the paper fields are filled from metaData and sideText runs upward near the right edge
// (the print pages). Safe to call from any thread; renders of one output path run one
// after another. The form decoded last is kept and used again while its file is unchanged.
void parseInkPoints(const QString &outPath, const QString &inkPoints, const QString &background,
    const QString &sideText, const QJsonArray &fieldsData, const QJsonObject &metaData);

// The lock that parseInkPoints holds for an output path while it writes the file. Anyone
// who replaces that file by other means (a rename) takes it too.
QMutex &renderOutputLock(const QString &outPath);

// Size of every rendered page: the panel of the tablet.
constexpr int kPageImageWidth = 1404;
constexpr int kPageImageHeight = 1872;
