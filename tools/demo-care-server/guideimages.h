#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The demo facility's short user guide, drawn here as PNG pages: a title, a few paragraphs and
// the page number. Needs a QGuiApplication (text is drawn).
namespace GuideImages {

struct Page
{
    QString name; // the file's base name, e.g. "guide-page1"
    QByteArray png;
};

// The guide's pages in reading order.
QList<Page> draw();

} // namespace GuideImages
