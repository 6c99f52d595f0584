#pragma once

#include <QList>
#include <QUrl>

#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;

// Loads QML documents, their imports and types, on the engine's loader thread while the start
// goes on with other work; a later synchronous load of the same document takes the loaded types
// instead of waiting for them. Nothing is created, and errors wait for the real load.
//
// A module's plugin is set up on the main thread, which a background load would wait for until
// the main thread next turns to QML: the modules document is therefore loaded at once, the
// other documents in the background. Must go before its engine.
class QmlPreload
{
public:
    QmlPreload(QQmlEngine &engine, const QUrl &modules, const QList<QUrl> &documents);
    ~QmlPreload();

    QmlPreload(const QmlPreload &) = delete;
    QmlPreload &operator=(const QmlPreload &) = delete;

    // Whether the modules document loaded without errors.
    bool modulesReady() const;
    // The documents still loading.
    int pending() const;

private:
    bool m_modulesReady = false;
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
};
