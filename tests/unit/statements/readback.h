#pragma once

// Reading rendered pages back with the command-line tools a person would use: pdftotext
// (poppler-utils) for the printed texts, zbarimg (zbar-tools) for the bar code.
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace readback
{

// The tool's standard output; fails the test (with the package to install) when the tool is
// missing or ends with an error.
inline QString run(const QString &tool, const QString &package, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        QTest::qFail(qPrintable(tool + QStringLiteral(" not found: install ") + package
                         + QStringLiteral(" (./mivo deps)")),
            __FILE__, __LINE__);
        return {};
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        QTest::qFail(qPrintable(tool + QStringLiteral(" did not finish")), __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every page's text, in reading order with the layout kept (pages split at form feeds).
inline QStringList pdfPages(const QString &pdfFile)
{
    QString text = run(QStringLiteral("pdftotext"), QStringLiteral("poppler-utils"),
        { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfFile,
            QStringLiteral("-") });
    QStringList pages = text.split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The Interleaved 2 of 5 symbols zbarimg finds in the picture, one per entry.
inline QStringList interleaved2of5(const QImage &image, const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("barcode.png"));
    if (!image.save(file))
        return {};
    const QString out = run(QStringLiteral("zbarimg"), QStringLiteral("zbar-tools"),
        { QStringLiteral("-q"), QStringLiteral("--nodbus"), QStringLiteral("--raw"),
            QStringLiteral("-Sdisable"), QStringLiteral("-Si25.enable"), file });
    return out.split(QChar(u'\n'), Qt::SkipEmptyParts);
}

} // namespace readback

namespace readback
{

struct Word {
    QString text;
    QRectF box; // points, top left of the page as origin
};

// Every word of every page with its box (pdftotext -bbox).
inline QList<QList<Word>> pdfWords(const QString &pdfFile)
{
    const QString xml = run(QStringLiteral("pdftotext"), QStringLiteral("poppler-utils"),
        { QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfFile,
            QStringLiteral("-") });
    QList<QList<Word>> pages;
    static const QRegularExpression token(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    auto it = token.globalMatch(xml);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            pages.append(QList<Word>());
            continue;
        }
        if (pages.isEmpty())
            continue;
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        pages.last().append(Word { text, QRectF(topLeft, bottomRight) });
    }
    return pages;
}

// One page of the PDF as a picture (pdftoppm); at 72 dpi a pixel is a point.
inline QImage pdfPageImage(const QString &pdfFile, int page, int dpi, const QTemporaryDir &dir)
{
    const QString prefix = dir.filePath(QStringLiteral("page%1").arg(page));
    run(QStringLiteral("pdftoppm"), QStringLiteral("poppler-utils"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), pdfFile, prefix });
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace readback
