/*
 * Turns receipt text into printed pages. The constructor splits the text into lines of at most
 * kColumns; render paints them on any paged device in a fixed-pitch face shrunk to fit the page
 * width. writePdf and printReceipt both go through render, one for a PDF file and one for the
 * print preview. printReceipt keeps the printout on its stack for the whole modal preview, and the
 * preview's callbacks capture it by reference.
 */
#include "receiptprint.h"

#include "reportpreview.h"

#include "prompts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace
{

// The starting size in points; render only ever shrinks from it.
constexpr qreal kLargestPt = 10;

QFont receiptFont(qreal pointSize)
{
    // The viewer's face, whichever the machine has: the columns need a fixed pitch.
    QFont font(QStringLiteral("Lucida Console"));
    // Tried in order; the TypeWriter hint and fixed pitch steer matching toward a monospace face
    // when none of these is installed.
    font.setFamilies({ QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Liberation Mono"), QStringLiteral("monospace") });
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

ReceiptPrintout::ReceiptPrintout(const QString &text)
{
    QString all = text;
    // Windows line ends become single breaks, so split leaves no carriage return at the end of a
    // line.
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        QString rest = line;
        // Hard wrap at 48 columns: a 100-character line prints as 48, 48 and 4. An empty line
        // stays as an empty printed line.
        while (rest.size() > kColumns) {
            m_lines << rest.left(kColumns);
            rest.remove(0, kColumns);
        }
        m_lines << rest;
    }
    // Trailing blank lines are dropped so they cannot push out an extra page.
    while (!m_lines.isEmpty() && m_lines.last().trimmed().isEmpty())
        m_lines.removeLast();
}

void ReceiptPrintout::applyDefaultPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

int ReceiptPrintout::render(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // The origin is the top left inside the margins; sizes in the device's pixels.
    const qreal width = device.width();
    const qreal height = device.height();
    QFont font = receiptFont(kLargestPt);
    const qreal fullLine
        = QFontMetricsF(font, &device).horizontalAdvance(QString(kColumns, QLatin1Char('0')));
    if (fullLine > width)
        font.setPointSizeF(kLargestPt * width / fullLine);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &device);
    const qreal step = metrics.lineSpacing();
    // At least one line per page, so a very short page still advances.
    const int perPage = qMax(1, int(height / step));

    int pages = 1;
    qreal y = 0;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // A page break comes before each line that starts a new page; with no lines nothing is
        // drawn and the count stays 1.
        if (i > 0 && i % perPage == 0) {
            // A failed page break returns 0, which writePdf turns into false.
            if (!device.newPage())
                return 0;
            ++pages;
            y = 0;
        }
        // drawText takes a baseline, so the line is placed one ascent below its top.
        painter.drawText(QPointF(0, y + metrics.ascent()), m_lines.at(i));
        y += step;
    }
    painter.end();
    return pages;
}

bool ReceiptPrintout::writePdf(
    const QString &fileName, const QPageSize &page, const QMarginsF &marginsMm) const
{
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Mivo Desktop"));
    writer.setTitle(QStringLiteral("Recibo"));
    writer.setPageLayout(
        QPageLayout(page, QPageLayout::Portrait, marginsMm, QPageLayout::Millimeter));
    return render(writer) > 0;
}

void printReceipt(const QString &text, QWidget *parent)
{
    const ReceiptPrintout receipt(text);
    mivo::ReportPreview preview(
        [&receipt](QPrinter *printer) { receipt.render(*printer); }, parent);
    // A4 is set before exec so the preview opens on it.
    ReceiptPrintout::applyDefaultPage(*preview.printer());
    preview.setObjectName(QStringLiteral("receiptPreview"));
    preview.setWindowTitle(QStringLiteral("Recibo"));
    QObject::connect(&preview, &mivo::ReportPreview::savePdfRequested, &preview, [&] {
        const QString file = mivo::Prompts::instance().saveFileName(
            QStringLiteral("Salvar PDF"), QStringLiteral("Arquivos PDF (*.pdf)"));
        if (file.isEmpty())
            return;
        // The page the operator set up in the preview (a roll, A4).
        const QPageLayout layout = preview.printer()->pageLayout();
        // The PDF takes the preview printer's page and margins, so the file matches the preview.
        if (!receipt.writePdf(file, layout.pageSize(), layout.margins(QPageLayout::Millimeter)))
            mivo::Prompts::instance().message(
                QStringLiteral("Não foi possível gravar o arquivo %1").arg(file));
    });
    preview.exec();
}
