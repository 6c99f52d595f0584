/*
 * Routes each HTTP request by the prefix of its path and guards the login flow. service tests
 * prefixes in a fixed order. It builds a short-lived controller per request or uses the shared
 * staticFileController, and redirects unmatched paths to the login form. A POST with form fields
 * under /login or /pages goes to loginCheck. loginCheck reserves a WebLoginThrottle attempt,
 * checks the credentials through webManagerAdapter and, on success, renews the session and stores
 * the user name under LoginKey, which isLoggedIn later reads back. The throttle is a member, so
 * its counts live as long as the mapper.
 */
#include "requestmapper.h"

#include "democontrollers.h"
#include "global.h"
#include "httpsessionstore.h"
#include "logtext.h"
#include "staticfilecontroller.h"
#include "templatecontroller.h"
#include "webmanageradapter.h"

#include <QtDebug>

RequestMapper::RequestMapper(QObject *parent)
    : HttpRequestHandler(parent)
{
    qDebug("RequestMapper: created");
}

RequestMapper::~RequestMapper()
{
    qDebug("RequestMapper: deleted");
}

void RequestMapper::service(HttpRequest &request, HttpResponse &response)
{
    const QByteArray path = request.getPath();
    qDebug("RequestMapper: path=%s", logText(path).constData());

    // Prefixes are matched with startsWith, so "/filename" goes to the upload controller and
    // "/testing" to the test template; a new branch must not sit behind a shorter prefix that
    // already catches it.
    if (path.startsWith("/dump")) {
        DumpController().service(request, response);
    } else if (path.startsWith("/form")) {
        FormController().service(request, response);
    } else if (path.startsWith("/file")) {
        FileUploadController().service(request, response);
    } else if (path.startsWith("/session")) {
        SessionController().service(request, response);
    } else if (path.startsWith("/template")) {
        TemplateController().service(request, response, QStringLiteral("demo"));
    } else if (path.startsWith("/timer")) {
        TemplateController().service(request, response, QStringLiteral("timer"));
    } else if (path.startsWith("/test")) {
        TemplateController().service(request, response, QStringLiteral("test"));
    } else if (path.startsWith("/login")) {
        // A posted form is checked as a login; any other request with a session holding LoginKey
        // gets the dashboard template; everything else gets the login form.
        if (isLoginAttempt(request))
            loginCheck(request, response);
        else if (isLoggedIn(request, response))
            TemplateController().service(request, response, QStringLiteral("details"));
        else
            loginForm(request, response);
    } else if (path.startsWith("/WebMgr")) {
        // Any /WebMgr path serves the same dashboard page file, whatever follows the prefix.
        staticFileController->service(request, response, QStringLiteral("/pages/details.html"));
    } else if (path.startsWith("/chart")) {
        staticFileController->service(request, response, QStringLiteral("/pages/GooglePieChart.html"));
    } else if (path.startsWith("/pages")) {
        // A form posted to any /pages address is checked exactly like one posted to /login.
        if (isLoginAttempt(request))
            loginCheck(request, response);
        else
            staticFileController->service(request, response, QString());
    } else {
        qInfo("getting empty path: %s", logText(path).constData());
        // Unknown paths, including "/", are never answered with content, only redirected.
        response.redirect("/pages/loginForm.html");
    }

    qDebug("RequestMapper: finished request");
}

bool RequestMapper::isLoginAttempt(const HttpRequest &request)
{
    // The method must be exactly "POST" and the body map non-empty; a POST without form fields
    // falls through to the other branches.
    return request.getMethod() == "POST" && !request.getBodyParameterMap().isEmpty();
}

bool RequestMapper::isLoggedIn(HttpRequest &request, HttpResponse &response) const
{
    const HttpSession session = sessionStore->getSession(request, response, false);
    // A null session and a session without LoginKey both count as logged out.
    return !session.isNull() && session.contains(LoginKey);
}

void RequestMapper::loginCheck(HttpRequest &request, HttpResponse &response)
{
    const QString address = request.getPeerAddress().toString();
    const QMultiMap<QByteArray, QByteArray> form = request.getBodyParameterMap();
    const QString username = QString::fromUtf8(form.value("uname"));
    const QString password = QString::fromUtf8(form.value("psw"));

    // The attempt is reserved before the PIN is compared; every return below ends it, either
    // explicitly or through its destructor, which records nothing for a refused attempt.
    WebLoginThrottle::Attempt attempt = m_throttle.begin(address, username);
    // The address is checked first, so a locked-out address is refused even for a user name that
    // is still open.
    if (attempt.refusal() == WebLoginThrottle::Refusal::Address) {
        qWarning("Login refused: too many failed attempts from %s", qPrintable(address));
        loginForm(request, response);
        return;
    }
    if (attempt.refusal() == WebLoginThrottle::Refusal::UserName) {
        // The name is the client's text: it stays out of the log.
        qWarning("Login refused: too many failed attempts for the user name (from %s)", qPrintable(address));
        loginForm(request, response);
        return;
    }
    // An empty name or password also fails here and counts as a failure against both the address
    // and the name.
    if (!webManagerAdapter->loginProcedure(username, password)) {
        attempt.failed();
        loginForm(request, response);
        return;
    }

    // Clears the name's failures in the throttle before the session is set up.
    attempt.succeeded();
    // A fresh identifier at every login: an identifier known before the login is worth nothing.
    HttpSession session = sessionStore->renewSession(request, response);
    // The name stored here is what isLoggedIn finds under LoginKey on later requests.
    session.set(LoginKey, username);
    qInfo("url: %s", logText(request.getHeader("referer")).constData());
    // The dashboard is answered on this same request, not by redirect.
    TemplateController().service(request, response, QStringLiteral("details"));
}

void RequestMapper::loginForm(HttpRequest &request, HttpResponse &response)
{
    staticFileController->service(request, response, QStringLiteral("/pages/loginForm.html"));
}
