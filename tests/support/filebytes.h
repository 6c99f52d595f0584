#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for assertions on what a program wrote.

// The file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
// Replaces the file with bytes; false when it could not be written completely.
bool writeFileBytes(const QString &path, const QByteArray &bytes);
