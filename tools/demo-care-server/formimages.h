#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The paper forms of the demo facility, drawn here as PNG images of the page size
// (1404 x 1872): a title, the printed-field labels where the form's fields are filled in, ruled
// order lines and a signature line. Needs a QGuiApplication (text is drawn).
namespace FormImages {

// The PNG bytes of the form with this version code and title.
QByteArray draw(const QString &versionCode, const QString &title, const QString &facilityName);

// An image's PNG bytes.
QByteArray pngBytes(const QImage &image);

} // namespace FormImages
