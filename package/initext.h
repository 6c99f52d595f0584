#pragma once

// The text of an INI file with keys in its General section, byte for byte as QSettings writes it
// (IniFormat, no text codec) and read as QSettings reads it, without QSettings' lock file and
// process-wide cache of the file. Values are texts and numbers (as QSettings writes them: a number
// as its decimal text), byte arrays and the invalid value; a value of another type is written as
// its text.

#include <QByteArray>
#include <QVariantMap>

namespace IniText {

// "[General]" and one "key=value" line per entry, in the order of the keys; empty for none.
QByteArray write(const QVariantMap &values);

// The entries of the General section; the other sections are left out.
QVariantMap read(const QByteArray &text);

} // namespace IniText
