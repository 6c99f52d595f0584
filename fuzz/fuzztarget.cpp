#include "fuzztarget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Only a fatal message is printed: it says why the target stops.
void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

namespace FuzzTarget {

void startApplication(int *argc, char ***argv, bool gui)
{
    // Never destroyed: the process ends with it, after Qt's own globals are gone.
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    if (qEnvironmentVariableIntValue("FUZZ_VERBOSE") == 0)
        qInstallMessageHandler(dropMessage);
    if (gui) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(*argc, *argv);
    } else {
        app = new QCoreApplication(*argc, *argv);
    }
}

QString scratchDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

QString onePixelForm()
{
    static const QString path = [] {
        const QString file = scratchDir() + QStringLiteral("/form.png");
        QImage form(1, 1, QImage::Format_RGB32);
        form.fill(Qt::white);
        if (!form.save(file))
            qFatal("cannot write the form image");
        return file;
    }();
    return path;
}

} // namespace FuzzTarget
