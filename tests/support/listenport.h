#pragma once

#include <QtGlobal>

// A port of 127.0.0.1 for another process to listen on: free now, and below the ports the
// system gives the ends of connections, so that no connection made meanwhile (by this test or
// any other) can hold it when that process binds it, nor when it binds it again after a
// restart. A port the system chooses for a listener is one of those and can be. 0 when none is
// found.
quint16 portToListenOn();
