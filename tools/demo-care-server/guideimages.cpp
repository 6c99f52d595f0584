/*
 * Draws the user guide as PNG pages. Each entry of a fixed list of texts (a title and its
 * paragraphs) becomes one 1000 x 1300 page with a small header line, a wrapped bold title with a
 * rule under it, the paragraphs stacked below, and a "Page n of m" footer. draw() walks the list
 * in order, numbers the pages from 1 and names each one. The PNG bytes come from the form images'
 * encoder. Because text is drawn, the same QGuiApplication requirement as the form images applies.
 */
#include "guideimages.h"

#include "formimages.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace GuideImages {

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 1300;
constexpr int kMargin = 70;

// The title is a plain C string, turned into a QString with fromUtf8 only when the page is drawn.
struct Text
{
    const char *title;
    QStringList paragraphs;
};

const QList<Text> &texts()
{
    // This is a function-local static, so the list is built once, on the first call. Its order is
    // the order of the guide pages.
    static const QList<Text> list = {
        { "Logging in and the lock page",
            { QStringLiteral("Choose your name on the login page and log in with your PIN or your password."),
                QStringLiteral("After a login the tablet shows its lock page: enter your four-digit PIN "
                               "on the pad to open it. The tablet locks itself again when it is not used."),
                QStringLiteral("Three wrong PINs in a row lock the tablet down: your own PIN no longer "
                               "opens it. Ask a supervisor to enter their PIN on the lock page.") } },
        { "Residents",
            { QStringLiteral("The resident list shows the residents of your unit. Search by name or room, "
                             "and tap a resident to open the resident card."),
                QStringLiteral("The card lists the resident's allergies and the order pages written "
                               "for the resident, newest first.") } },
        { "Writing an order",
            { QStringLiteral("On the resident card tap \"Write Prescription\": the resident's latest "
                             "page opens, or a blank one."),
                QStringLiteral("Write with the pen. While you write, the page's buttons are hidden; "
                               "they come back a few seconds after you lift the pen."),
                QStringLiteral("Tap \"Save & Send\" with your finger. The page is sent to the care "
                               "server at once, or as soon as the tablet is online again.") } },
        { "Binder, pending orders and help",
            { QStringLiteral("The binder shows the pages of the last days. Pending orders lists the pages "
                             "the tablet has not sent yet."),
                QStringLiteral("Settings shows the tablet's printer, network and device details."),
                QStringLiteral("Leaf through this guide with the arrows beside the page.") } },
    };
    return list;
}

QByteArray drawPage(const Text &text, int number, int count)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(30, 30, 30));

    QFont small;
    small.setPixelSize(24);
    painter.setFont(small);
    painter.drawText(QRect(kMargin, 40, kWidth - 2 * kMargin, 40), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Vardeon user guide"));

    QFont heading;
    heading.setPixelSize(52);
    heading.setBold(true);
    painter.setFont(heading);
    // titleBox receives the rectangle the wrapped title actually filled. This lets the rule sit 20
    // px under the title's last line whether it wraps or not. For example, a title bottom of 160
    // puts the rule at 180 and the first paragraph at 220.
    QRect titleBox;
    painter.drawText(QRect(kMargin, 100, kWidth - 2 * kMargin, 200), Qt::AlignLeft | Qt::TextWordWrap,
        QString::fromUtf8(text.title), &titleBox);
    const int ruleY = titleBox.bottom() + 20;
    painter.setPen(QPen(QColor(30, 30, 30), 3));
    painter.drawLine(kMargin, ruleY, kWidth - kMargin, ruleY);

    QFont body;
    body.setPixelSize(34);
    painter.setFont(body);
    int y = ruleY + 40;
    for (const QString &paragraph : text.paragraphs) {
        QRect used;
        // The box ends 120 px above the page bottom, which keeps text clear of the footer at
        // kHeight - 90. Text that does not fit is cut off at that edge.
        painter.drawText(QRect(kMargin, y, kWidth - 2 * kMargin, kHeight - y - 120),
            Qt::AlignLeft | Qt::TextWordWrap, paragraph, &used);
        // The next paragraph starts 36 px below the space this one actually used, so paragraphs of
        // any length stack without overlapping.
        y = used.bottom() + 36;
    }

    painter.setFont(small);
    painter.drawText(QRect(kMargin, kHeight - 90, kWidth - 2 * kMargin, 40), Qt::AlignCenter,
        QStringLiteral("Page %1 of %2").arg(number).arg(count));
    painter.end();
    return FormImages::pngBytes(image);
}

} // namespace

QList<Page> draw()
{
    QList<Page> pages;
    const int count = texts().size();
    for (int i = 0; i < count; ++i)
        pages.append({ QStringLiteral("guide-page%1").arg(i + 1), drawPage(texts().at(i), i + 1, count) });
    return pages;
}

} // namespace GuideImages
