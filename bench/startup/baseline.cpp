// A bare Qt Quick program: one window, one page from the program's resources. It prints
// "Page loaded" once the page is ready, as the tablet application logs its first page.
#include <QGuiApplication>
#include <QQuickView>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setSource(QUrl(QStringLiteral("qrc:/baseline.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    std::printf("Page loaded\n");
    std::fflush(stdout);
    view.show();
    return app.exec();
}
