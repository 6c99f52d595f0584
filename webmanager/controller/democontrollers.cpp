/*
 * Four demonstration request handlers that build small HTML pages as Latin-1 bytes. Every echoed
 * value goes through escaped(), which reads the bytes as Latin-1, HTML-escapes them and converts
 * them back. The dump page replaces the session cookie's value before anything is listed. The name
 * of that cookie comes from the global session store. The session page calls the global
 * sessionStore directly, so it needs the store to exist; the other pages use it only for the
 * cookie name.
 */
#include "democontrollers.h"

#include "global.h"
#include "httpcookie.h"
#include "httpsessionstore.h"
#include "template.h"

#include <QDateTime>

namespace {
// The charset matches the pages, which are all built as Latin-1 bytes.
const QByteArray kHtmlType = "text/html; charset=ISO-8859-1";
// Shown in place of the session cookie's value: the cookie is HttpOnly, so no page shows it.
const QByteArray kMasked = "********";

// Reading the bytes as Latin-1 turns any byte sequence into characters, so even arbitrary request
// data can be escaped.
QByteArray escaped(const QByteArray &latin1)
{
    return htmlEscape(QString::fromLatin1(latin1)).toLatin1();
}

// Writes each key=value pair on its own line, with both parts escaped. It works for QMap and
// QMultiMap; a repeated key appears once for each of its values.
template<typename Map> QByteArray listed(const Map &map)
{
    QByteArray out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out += "<br>" + escaped(it.key()) + '=' + escaped(it.value());
    return out;
}

// Falls back to "sessionid" when no session store has been made.
QByteArray sessionCookieName()
{
    return sessionStore ? sessionStore->cookieName() : QByteArray("sessionid");
}

// A Cookie header's cookies, the session cookie's value masked.
QByteArray maskedCookieHeader(const QByteArray &header)
{
    // Rebuilds the header from the parsed pairs joined with "; ". For example, "a=1;
    // sessionid=xyz" becomes "a=1; sessionid=********".
    QList<QByteArray> cookies;
    for (const auto &cookie : HttpCookie::parseCookieHeader(header))
        cookies.append(cookie.first + '=' + (cookie.first == sessionCookieName() ? kMasked : cookie.second));
    return cookies.join("; ");
}
} // namespace

DumpController::DumpController(QObject *parent)
    : HttpRequestHandler(parent)
{
}

void DumpController::service(HttpRequest &request, HttpResponse &response)
{
    response.setHeader("Content-Type", kHtmlType);
    // Sets a fixed cookie on every dump response, so it shows up in the Cookies list of the next
    // request.
    response.setCookie(HttpCookie("OlvenraCookie", "Wellcome to Vardeon Web Server", 600, QByteArray(),
        QByteArray(), QByteArray(), false, true));
    QByteArray body = "<html><body>";
    body += "<b>Request:</b>";
    body += "<br>Method: " + escaped(request.getMethod());
    body += "<br>Path: " + escaped(request.getPath());
    body += "<br>Version: " + escaped(request.getVersion());
    // The header map is a copy, so the masking below changes what is shown but not the request
    // itself.
    QMultiMap<QByteArray, QByteArray> headers = request.getHeaderMap();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key() == "cookie")
            it.value() = maskedCookieHeader(it.value());
    }
    // The cookie map is parsed apart from the headers, so the session value must be masked here as
    // well.
    QMap<QByteArray, QByteArray> cookies = request.getCookieMap();
    if (cookies.contains(sessionCookieName()))
        cookies[sessionCookieName()] = kMasked;
    body += "<p><b>Headers:</b>" + listed(headers);
    body += "<p><b>Parameters:</b>" + listed(request.getParameterMap());
    body += "<p><b>Cookies:</b>" + listed(cookies);
    body += "<p><b>Body:</b><br>" + escaped(request.getBody());
    body += "</body></html>";
    // true marks this as the final write of the response.
    response.write(body, true);
}

FormController::FormController(QObject *parent)
    : HttpRequestHandler(parent)
{
}

void FormController::service(HttpRequest &request, HttpResponse &response)
{
    response.setHeader("Content-Type", kHtmlType);
    // The form below posts the hidden field action=show, so the second request lands here and
    // echoes the two fields.
    if (request.getParameter("action") == "show") {
        response.write("<html><body>Name = " + escaped(request.getParameter("name"))
                + "<br>City = " + escaped(request.getParameter("city")) + "</body></html>",
            true);
        return;
    }
    response.write("<html><body>"
                   "<form method=\"post\">"
                   "<input type=\"hidden\" name=\"action\" value=\"show\">"
                   "Name: <input type=\"text\" name=\"name\"><br>"
                   "Number: <input type=\"text\" name=\"city\"><br>"
                   "<input type=\"submit\">"
                   "</form>"
                   "<label class=\"container\">answer a<input type=\"checkbox\" checked=\"checked\">"
                   "<span class=\"checkmark\"></span></label>"
                   "<label class=\"container\">answer b<input type=\"checkbox\"><span "
                   "class=\"checkmark\"></span></label>"
                   "<label class=\"container\">answer c<input type=\"checkbox\"><span "
                   "class=\"checkmark\"></span></label>"
                   "<label class=\"container\">answer d<input type=\"checkbox\"><span "
                   "class=\"checkmark\"></span></label>"
                   "</body></html>",
        true);
}

FileUploadController::FileUploadController(QObject *parent)
    : HttpRequestHandler(parent)
{
}

void FileUploadController::service(HttpRequest &request, HttpResponse &response)
{
    // The upload form sends action=show, so the second request returns the uploaded bytes under
    // the image/jpeg type.
    if (request.getParameter("action") == "show") {
        response.setHeader("Content-Type", "image/jpeg");
        QIODevice *file = request.getUploadedFile("file1");
        // When the request has no file part named "file1", a short text ends the response.
        if (!file) {
            response.write("upload failed", true);
            return;
        }
        // Streams the file in 65536-byte pieces instead of one readAll. The empty final write then
        // ends the response.
        while (!file->atEnd())
            response.write(file->read(65536));
        response.write(QByteArray(), true);
        return;
    }
    response.setHeader("Content-Type", kHtmlType);
    response.write("Upload a JPEG image file<p>"
                   "<form method=\"post\" enctype=\"multipart/form-data\">"
                   "<input type=\"hidden\" name=\"action\" value=\"show\">"
                   "File: <input type=\"file\" name=\"file1\"><br>"
                   "<input type=\"submit\">"
                   "</form>",
        true);
}

SessionController::SessionController(QObject *parent)
    : HttpRequestHandler(parent)
{
}

void SessionController::service(HttpRequest &request, HttpResponse &response)
{
    response.setHeader("Content-Type", kHtmlType);
    // true asks the store to create a session when the request carries none.
    HttpSession session = sessionStore->getSession(request, response, true);
    // On the first visit the page stores the start time and asks for a reload, so the next request
    // shows it.
    if (!session.contains("startTime")) {
        response.write("<html><body>New session started. Reload this page now.</body></html>", true);
        session.set("startTime", QDateTime::currentDateTime());
        return;
    }
    // The time is rendered with Qt::TextDate and escaped before it is written.
    const QString started = session.get("startTime").toDateTime().toString(Qt::TextDate);
    response.write(
        "<html><body>Your session started " + htmlEscape(started).toLatin1() + "</body></html>", true);
}
