#include "startupwarmup.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QNetworkConfigurationManager>

namespace {

// A picture whose format Qt finds only by asking each image plugin.
void readVectorPicture()
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>");
    QBuffer buffer(&svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.read();
}

} // namespace

// The bearer plugins are what Qt 5 loads for its network manager; the class that loads them is
// deprecated, not the plugins' use.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
StartupWarmUp::StartupWarmUp()
    : m_network(std::async(std::launch::async, [] { const QNetworkConfigurationManager bearers; }))
    , m_fonts(std::async(std::launch::async, [] { const QFontDatabase fonts; }))
    , m_images(std::async(std::launch::async, readVectorPicture))
{
}
QT_WARNING_POP

StartupWarmUp::~StartupWarmUp()
{
    wait();
}

void StartupWarmUp::wait()
{
    for (std::future<void> *part : { &m_network, &m_fonts, &m_images }) {
        if (part->valid())
            part->get();
    }
}
