#pragma once

#include "httprequesthandler.h"
#include "webloginthrottle.h"

// Routes every request by the start of its path: the demonstration handlers, the login
// form and check, the dashboard, the sample pages and the page files; anything else is
// redirected to the login form.
class RequestMapper : public HttpRequestHandler
{
    Q_OBJECT
public:
    // The session value that holds the logged-in user's name.
    static inline const QByteArray LoginKey = QByteArrayLiteral("loggedInUser");

    explicit RequestMapper(QObject *parent = nullptr);
    ~RequestMapper() override;

    void service(HttpRequest &request, HttpResponse &response) override;

private:
    // A POST whose form-encoded body carries parameters.
    static bool isLoginAttempt(const HttpRequest &request);
    bool isLoggedIn(HttpRequest &request, HttpResponse &response) const;
    void loginCheck(HttpRequest &request, HttpResponse &response);
    static void loginForm(HttpRequest &request, HttpResponse &response);

    WebLoginThrottle m_throttle;
};
