#pragma once

// The per-connection loop of the HTTP listener, kept apart from the library's own: it reads
// through a stream that enforces the request limits while the bytes arrive, so a client
// can never make the server hold more than the limits allow, and it closes a connection
// after a protocol error instead of reading on.

#include <httplib.h>

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>

struct ConnectionLimits
{
    int64_t maxHeaderSection = 16000; // request line and header lines
    int64_t maxRequest = 10000000; // header section and body, the larger of the two limits
    int readTimeoutMs = 10000;
    int writeTimeoutMs = 5000;
    int keepAliveTimeoutMs = 10000;
    size_t keepAliveMaxCount = 1000;
};

// Marks the connection of the request now being answered to be closed after the answer;
// called on the connection's thread (the error handler does it for protocol errors).
void closeConnectionAfterResponse();

// A server whose connections run through the limited stream; Base is httplib::Server or
// httplib::SSLServer.
template<class Base> class LimitedServer : public Base
{
public:
    using Base::Base;
    ConnectionLimits limits;

private:
    bool process_and_close_socket(socket_t sock) override;
};

extern template class LimitedServer<httplib::Server>;
extern template class LimitedServer<httplib::SSLServer>;
