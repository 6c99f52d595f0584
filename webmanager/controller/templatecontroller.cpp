/*
 * Renders a cached template, chosen by name and Accept-Language, as the whole response. It fills
 * in the request path and the request headers as a numbered loop. For "details" it also adds the
 * dashboard values from one DashboardValues shared by every request.
 */
#include "templatecontroller.h"

#include "dashboardvalues.h"
#include "global.h"
#include "templatecache.h"

namespace {
// One for every worker thread: views of unchanged stores share their reading.
DashboardValues s_dashboardValues;
} // namespace

TemplateController::TemplateController(QObject *parent)
    : HttpRequestHandler(parent)
{
}

void TemplateController::service(HttpRequest &request, HttpResponse &response, const QString &name)
{
    response.setHeader("Content-Type", "text/html; charset=ISO-8859-1");
    Template page
        = templateCache->getTemplate(name, QString::fromLatin1(request.getHeader("Accept-Language")));
    page.enableWarnings(true);
    page.setVariable(QStringLiteral("path"), QString::fromUtf8(request.getPath()));

    const QMultiMap<QByteArray, QByteArray> headers = request.getHeaderMap();
    // The loop is sized to the header count, and the variables are numbered from 0: two headers
    // give header0.name/value and header1.name/value. A repeated header appears once for each
    // value.
    page.loop(QStringLiteral("header"), headers.size());
    int i = 0;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it, ++i) {
        page.setVariable(QStringLiteral("header%1.name").arg(i), QString::fromLatin1(it.key()));
        page.setVariable(QStringLiteral("header%1.value").arg(i), QString::fromLatin1(it.value()));
    }

    if (name == QLatin1String("details"))
        insert_epaper_vars(page);

    response.write(page.toString().toLatin1(), true);
}

// Each dashboard pair sets a template variable of the same name. current() returns the cached
// reading while the store files are unchanged.
void TemplateController::insert_epaper_vars(Template &page)
{
    for (const auto &value : s_dashboardValues.current())
        page.setVariable(value.first, value.second);
}
