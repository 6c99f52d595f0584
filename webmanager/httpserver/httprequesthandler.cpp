/*
 * The base handler answers every request with a 501 body written as the last part, so any later
 * write adds nothing.
 */
#include "httprequesthandler.h"

HttpRequestHandler::HttpRequestHandler(QObject *parent)
    : QObject(parent)
{
}

HttpRequestHandler::~HttpRequestHandler() = default;

void HttpRequestHandler::service(HttpRequest &request, HttpResponse &response)
{
    Q_UNUSED(request)
    response.setStatus(501, "not implemented");
    response.write("501 not implemented", true);
}
