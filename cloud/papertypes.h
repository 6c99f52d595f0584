#pragma once

#include "cachefolder.h"
#include "pooltasks.h"
#include "replyreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class AsyncDownloader;

// The facility's paper forms: the paper types the server lists, their background images and
// stored descriptions in the data folder, the printed fields of the prescription paper and the
// instruction texts that go with it. It keeps the type codes of the papers it last loaded; what
// the pages show goes out by signal.
class PaperTypes : public QObject
{
    Q_OBJECT

public:
    // The papers as the data folder holds them, after a load.
    struct Loaded
    {
        QJsonObject prescription;
        QJsonObject page1;
        QJsonObject page2;
        QString fieldsPath;
        enum { Absent, Empty, Found } fieldsState = Absent;
        QJsonObject fields; // version code -> array of field objects
    };
    // The two admission pages' version and type codes.
    struct Admission
    {
        QString version1;
        QString type1;
        QString version2;
        QString type2;
    };

    // The papers' files go to cache (written off the GUI thread, read back from memory until
    // then); the background images go through downloader.
    PaperTypes(const CacheFolder &cache, AsyncDownloader &downloader, QObject *parent = nullptr);
    ~PaperTypes() override;

    // Whether a prescription paper is stored, its version code, and the stored server list of
    // that version (null when missing or unreadable).
    bool hasStoredPrescription() const;
    QString storedPrescriptionCode() const;
    QJsonDocument storedPaperList(const QString &versionCode) const;

    // Downloads the background of every usable paper of a server list and stores the active
    // prescription and admission papers; the default prescription paper's instructions are
    // parsed on the way. Then loads what is stored.
    void store(const QJsonDocument &list);
    // The server's paper list: stored as above when accepted.
    void replied(const ArrivedReply &reply);
    // Reads the stored papers and the prescription paper's fields in the background; loaded()
    // follows.
    void load();
    // The instruction texts of one paper version in a server list's "instructionData";
    // instructionsParsed() tells them, nothing when the version has none.
    void parseInstructions(const QJsonValue &instructionData, const QString &versionCode);

    QString prescriptionType() const { return m_prescriptionType; }
    Admission admission() const { return m_admission; }
    // Whether the last load left the prescription's or an admission page's type code unknown.
    bool codesMissing() const
    {
        return m_prescriptionType.isEmpty() || m_admission.type1.isEmpty() || m_admission.version2.isEmpty()
            || m_admission.type2.isEmpty();
    }

signals:
    void loaded(const PaperTypes::Loaded &papers);
    void instructionsParsed(const QStringList &lines, const QJsonArray &rxLines);

private:
    void save(const QJsonDocument &document, const QString &name) const;

    const CacheFolder m_cache;
    AsyncDownloader &m_downloader;
    QString m_prescriptionType;
    Admission m_admission;
    PoolTasks m_tasks;
};
