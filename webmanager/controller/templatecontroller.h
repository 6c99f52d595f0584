#pragma once

#include "httprequesthandler.h"
#include "template.h"

// Renders a template of the template cache as the whole response; the template "details"
// is the dashboard, filled from the tablet application's settings and statistics.
class TemplateController : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit TemplateController(QObject *parent = nullptr);

    void service(HttpRequest &request, HttpResponse &response, const QString &name);
    // Fills the dashboard's variables with the stores' current values.
    void insert_epaper_vars(Template &page);
};
