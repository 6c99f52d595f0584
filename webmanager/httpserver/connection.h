#pragma once

// The listener's serving of connections, kept apart from the library's own loop: connections
// wait in a ConnectionHub while no request of theirs is ready, and a worker reads a request
// through a stream that enforces the request limits while the bytes arrive, so a client can
// never make the server hold more than the limits allow. A connection is closed after a
// protocol error instead of being read on.

#include "connectionhub.h"

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// Marks the connection of the request now being answered to be closed after the answer;
// called on the connection's thread (the error handler does it for protocol errors).
void closeConnectionAfterResponse();

// True while the request now being answered on this thread came with a Range header longer
// than ByteRangePlan::MaxHeaderLength. Such a header is taken out before the library reads
// the request (its parser would recurse through the thread's stack for every byte), so the
// request itself shows none; the listener answers it as a range it cannot satisfy.
bool requestHadLongRangeHeader();

// The body length announced by the header section of the request now being answered on this
// thread, as the client sent it (RequestHead); -1 when none is (no body, or a chunked one).
// Lengths beyond what a number holds read as the largest one.
int64_t requestContentLength();

// What the listener starts and stops, whatever the server's kind.
class ConnectionServer
{
public:
    virtual ~ConnectionServer() = default;
    // Serves the bound port with that many workers until stopServing().
    virtual bool startServing(size_t workers) = 0;
    virtual void stopServing() = 0;
};

// A server whose connections run through the hub and the limited stream; Base is
// httplib::Server or httplib::SSLServer, bound by the caller (bind_to_port).
template<class Base> class LimitedServer : public Base, public ConnectionServer
{
public:
    using Base::Base;
    ~LimitedServer() override;

    ConnectionLimits limits;

    bool startServing(size_t workers) override;
    void stopServing() override;

private:
    void serveConnection(ClientConnection *connection);

    std::unique_ptr<ConnectionHub> m_hub;
};

extern template class LimitedServer<httplib::Server>;
extern template class LimitedServer<httplib::SSLServer>;
