// What the ink-to-order tests need beside the real facade of RealFacadeHost, reached from QML as
// the singleton OrderDesk (module "EditorOrders" 1.0): resident P1 opened as the resident page
// opens it, pen strokes as the main window reports them to the facade, the ink point text of a
// stroke, and the order files of the data folder (also as they were when an order reached the
// care server).
#include "filemanager.h"
#include "inkpoints.h"
#include "residentfiles.h"
#include "tabletadapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>

namespace {

// The facade's scale from panel pixels to page units.
constexpr float kScaleX = 720.0f / 1404.0f;
constexpr float kScaleY = 932.0f / 1872.0f;

class OrderDesk : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Resident P1's record in the resident cache, opened by the facade from there.
    Q_INVOKABLE bool openResident(QObject *facade, const QString &dataDir) const
    {
        auto *adapter = qobject_cast<TabletAdapter *>(facade);
        return adapter
            && ResidentFiles::saveEncrypted(dataDir + QStringLiteral("residents/P1.jbin"),
                QJsonDocument(ResidentFiles::resident(QStringLiteral("P1"), QStringLiteral("Ada"))))
            && adapter->getPatientDetails_api(QStringLiteral("P1"), High);
    }

    // A pen stroke of `points` points from (x, y) to the right, 10 pixels apart, as the main
    // window reports it to the facade: press, moves, release.
    Q_INVOKABLE void stroke(QObject *facade, int x, int y, int points) const
    {
        auto *pen = qobject_cast<TabletAdapter *>(facade);
        if (!pen)
            return;
        for (int i = 0; i < points; ++i) {
            const QPoint at(x + 10 * i, y);
            if (i == 0)
                emit pen->epaper_tablet_event(at, QEvent::TabletPress);
            else if (i == points - 1)
                emit pen->epaper_tablet_event(at, QEvent::TabletRelease);
            else
                emit pen->imageAreaClicked(at, QEvent::TabletMove);
        }
    }

    // The ink point text of such a stroke: each segment as its two end points.
    Q_INVOKABLE QString strokeText(int x, int y, int points) const
    {
        QString text;
        for (int i = 1; i < points; ++i)
            text += InkPoints::pointText(QPoint(x + 10 * (i - 1), y), kScaleX, kScaleY)
                + InkPoints::pointText(QPoint(x + 10 * i, y), kScaleX, kScaleY);
        return text;
    }

    Q_INVOKABLE QString uploadText(const QString &committed) const
    {
        return InkPoints::uploadText(committed);
    }

    // The file names of a folder ("<data>/prescriptionOrders", ...).
    Q_INVOKABLE QStringList files(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    Q_INVOKABLE QString readFile(const QString &path, bool decrypt) const
    {
        return FileManager::readFile(path, decrypt, false);
    }

    // The committed ink files and the admission book files (decrypted) of the data folder:
    // "<folder>/<name>" to text.
    Q_INVOKABLE QVariantMap orderFiles(const QString &dataDir) const
    {
        QVariantMap files;
        for (const QString &folder :
            { QStringLiteral("prescriptionOrders"), QStringLiteral("admissionOrders") }) {
            const QString path = dataDir + folder;
            for (const QString &name :
                QDir(path).entryList({ QStringLiteral("*.sbin"), QStringLiteral("*.ajbin") }, QDir::Files))
                files.insert(folder + QLatin1Char('/') + name,
                    readFile(path + QLatin1Char('/') + name, name.endsWith(QLatin1String(".ajbin"))));
        }
        return files;
    }
};

void registerOrderDesk()
{
    qmlRegisterSingletonType<OrderDesk>("EditorOrders", 1, 0, "OrderDesk",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new OrderDesk; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOrderDesk)

#include "orderdesk.moc"
