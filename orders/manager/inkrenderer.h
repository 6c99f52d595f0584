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
// True when the image was written whole; false when the file could not be written (a full or
// read-only disk) or the form could not be read (an empty file is left then).
bool parseInkPoints(const QString &outPath, const QString &inkPoints, const QString &background,
    const QString &sideText, const QJsonArray &fieldsData, const QJsonObject &metaData);

// Puts a render written whole to temp in path's place in one step (the caller holds path's
// renderOutputLock); false when it was not written whole or cannot take that place: temp is
// removed then, and path stays as it was.
bool placeRender(bool written, const QString &temp, const QString &path);
// Renders ink as an overlay (black on a transparent page) beside path and puts it in path's place
// in one step, so that a reader finds the earlier image or the new one, whole. False, with path
// as it was, when it cannot be written whole (a full or read-only disk).
bool renderOverlayInPlace(const QString &path, const QString &inkPoints);

// The lock that parseInkPoints holds for an output path while it writes the file. Anyone
// who replaces that file by other means (a rename) takes it too.
QMutex &renderOutputLock(const QString &outPath);

// Size of every rendered page: the panel of the tablet.
constexpr int kPageImageWidth = 1404;
constexpr int kPageImageHeight = 1872;
