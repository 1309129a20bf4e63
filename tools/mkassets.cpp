// Draws the program's status icons and application icon and sets the help file
// from its Markdown source: mkassets <share folder> <help.md>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

namespace {
// A rounded badge with a short label; colours follow the meaning of the state.
QImage badge(const QString& label, QColor fill, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(1, 1, size - 2, size - 2);
    p.setPen(QPen(fill.darker(150), size / 16.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, size / 5.0, size / 5.0);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(label.size() > 1 ? size * 5 / 12 : size * 2 / 3);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, label);
    return img;
}
}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkassets <share folder> <help.md>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    struct Icon {
        const char* file;
        const char* label;
        QColor colour;
    } icons[] = {
        {"A.ico", "A", QColor(46, 125, 50)},     // open
        {"E.ico", "E", QColor(21, 101, 192)},    // settled
        {"M.ico", "M", QColor(198, 40, 40)},     // due for a reminder
        {"SP.ico", "SP", QColor(239, 108, 0)},   // payment point
        {"MP.ico", "MP", QColor(106, 27, 154)},  // reminded with payment point
    };
    // Every open item and partner row holds its status picture, so the pictures
    // are the smallest PNGs that show them: a few colours, best compression. The
    // files keep their names; readers know a picture by its content.
    for (const Icon& i : icons) {
        const QList<QRgb> palette{qRgba(0, 0, 0, 0), i.colour.rgb(), i.colour.darker(150).rgb(), qRgb(255, 255, 255)};
        const QImage small = badge(QString::fromLatin1(i.label), i.colour, 16)
                                 .convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
        if (!small.save(dir + QLatin1Char('/') + QString::fromLatin1(i.file), "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", i.file);
            return 1;
        }
    }
    QImage appIcon = badge(QStringLiteral("M"), QColor(25, 84, 150), 256);
    if (!appIcon.save(dir + QStringLiteral("/merovant.png"), "PNG"))
        return 1;

    QFile md(QString::fromLocal8Bit(argv[2]));
    if (!md.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setMarkdown(QString::fromUtf8(md.readAll()));
    QPdfWriter pdf(dir + QStringLiteral("/Merovant.pdf"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle(QStringLiteral("Merovant - User guide"));
    pdf.setCreator(QStringLiteral("Merovant"));
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
    doc.print(&pdf);
    return 0;
}
