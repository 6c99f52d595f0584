// Renders one of the QML tree's drawn icons from its SVG source to the PNG file that the pages
// load: svg2png SOURCE.svg TARGET.png WIDTH HEIGHT. Needs Qt's SVG image plugin.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 5) {
        err << "usage: svg2png SOURCE.svg TARGET.png WIDTH HEIGHT\n";
        return 2;
    }
    QImageReader reader(args.at(1));
    reader.setScaledSize(QSize(args.at(3).toInt(), args.at(4).toInt()));
    const QImage image = reader.read();
    if (image.isNull()) {
        err << "svg2png: " << args.at(1) << ": " << reader.errorString() << '\n';
        return 1;
    }
    if (!image.save(args.at(2), "PNG")) {
        err << "svg2png: cannot write " << args.at(2) << '\n';
        return 1;
    }
    return 0;
}
