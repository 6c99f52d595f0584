/*
 * Loads the modules document synchronously and the other documents asynchronously on one engine,
 * keeping the asynchronous components alive so their loads go on; pending counts those still
 * loading.
 */
#include "qmlpreload.h"

#include <QQmlComponent>

QmlPreload::QmlPreload(QQmlEngine &engine, const QUrl &modules, const QList<QUrl> &documents)
{
    {
        // Scoped so this component is freed once its readiness has been read.
        const QQmlComponent imports(&engine, modules, QQmlComponent::PreferSynchronous);
        m_modulesReady = imports.isReady();
    }
    m_components.reserve(static_cast<size_t>(documents.size()));
    for (const QUrl &document : documents)
        m_components.push_back(
            std::make_unique<QQmlComponent>(&engine, document, QQmlComponent::Asynchronous));
}

QmlPreload::~QmlPreload() = default;

bool QmlPreload::modulesReady() const
{
    return m_modulesReady;
}

int QmlPreload::pending() const
{
    int count = 0;
    for (const auto &component : m_components)
        count += component->isLoading() ? 1 : 0;
    return count;
}
