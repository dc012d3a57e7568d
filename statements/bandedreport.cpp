/*
 * Lays out and paints a banded A4 report in points. paginate uses the band heights to work out how
 * many rows each page takes and which pages carry the title and the summary. render applies the
 * page layout, scales the painter from device pixels to points and calls paintPage once for each
 * plan. paintPage paints, from top to bottom, the header, title, column titles, rows and summary,
 * then the footer and page number anchored at the bottom. cellRects splits any band into weighted
 * column cells and is shared by the column titles and the rows. The setters only store state,
 * which the next paginate or render reads.
 */
#include "bandedreport.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace mivo
{

namespace
{

// mmToPt converts using the ratio of these two, so 25.4 mm gives 72 points.
constexpr qreal kPointsPerInch = 72.0;
constexpr qreal kMmPerInch = 25.4;

// Band sizes, in millimetres.
constexpr qreal kHeaderMm = 16;
constexpr qreal kLogoMm = 13; // the 50 by 50 pixel logo of a 96 dpi screen
constexpr qreal kTitleLineMm = 6;
constexpr qreal kColumnTitleMm = 5.5;
constexpr qreal kRowMm = 4.8;
constexpr qreal kPageNumberMm = 4.5;
constexpr qreal kCellPaddingMm = 1;
constexpr qreal kDetailColumnGapMm = 4;

// Every page is A4 portrait with margins in millimetres; both contentRect and the device take
// their sizes from this one layout.
QPageLayout a4(const QMarginsF &marginsMm)
{
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, marginsMm, QPageLayout::Millimeter);
}

// Text is always a single, vertically centred line, cut with an ellipsis on the right when it is
// wider than the rect, so a long cell does not run into its neighbour.
void drawText(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
        metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

QFont reportFont(int sizePt, bool bold)
{
    // If Arial is missing, the style hint lets font matching choose another sans-serif face.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // The painter is scaled to points, so a pixel here is a point on paper. Hinting would
    // fit glyphs to that coarse grid and measure them wider than they print.
    font.setPixelSize(sizePt);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(bold);
    return font;
}

qreal mmToPt(qreal mm)
{
    return mm * kPointsPerInch / kMmPerInch;
}

void paintDrawnCompanyLogo(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD3, 0x2F, 0x2F));
    painter.drawRoundedRect(square, side * 0.18, side * 0.18);
    // The letter is 62% of the square's side and at least 1 point; a 13 mm square of 36.85 points
    // gives 22.
    QFont font = reportFont(std::max(1, int(side * 0.62)), true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("M"));
    painter.restore();
}

BandedReport::BandedReport() = default;

void BandedReport::setMarginsMm(const QMarginsF &margins)
{
    m_marginsMm = margins;
}

void BandedReport::setHeader(const ReportHeader &header)
{
    m_header = header;
}

void BandedReport::setTitleLines(const QStringList &lines)
{
    m_titleLines = lines;
}

void BandedReport::setRows(const ReportRows *rows)
{
    m_rows = rows;
}

void BandedReport::setColumns(const QList<ReportColumn> &columns)
{
    m_columns = columns;
}

void BandedReport::setAlternatingRows(bool on)
{
    m_alternating = on;
}

void BandedReport::setDetailColumns(int count)
{
    // A count below one is taken as one, so the divisions by m_detailColumns in paintPage never
    // see zero.
    m_detailColumns = std::max(1, count);
}

void BandedReport::setSummary(const ReportBand &band)
{
    m_summary = band;
}

void BandedReport::setPageFooter(const ReportBand &band, FooterPages pages)
{
    m_footer = band;
    m_footerPages = pages;
}

QRectF BandedReport::contentRect() const
{
    // paintRect is the page inside the margins, in points from the page's corner; its height is
    // what paginate shares among the bands.
    return a4(m_marginsMm).paintRect(QPageLayout::Point);
}

qreal BandedReport::headerHeight() const
{
    return mmToPt(kHeaderMm);
}

qreal BandedReport::titleHeight() const
{
    // Each title line takes 6 mm, plus 1 mm below them all, and no lines take no space; two lines
    // take 13 mm, about 36.85 points.
    return m_titleLines.isEmpty() ? 0 : mmToPt(kTitleLineMm) * m_titleLines.size() + mmToPt(1);
}

qreal BandedReport::columnTitleHeight() const
{
    return mmToPt(kColumnTitleMm);
}

qreal BandedReport::rowHeight() const
{
    return mmToPt(kRowMm);
}

qreal BandedReport::pageNumberHeight() const
{
    return mmToPt(kPageNumberMm);
}

QList<BandedReport::PagePlan> BandedReport::paginate() const
{
    // A footer printed on every page shrinks every page's row space, while a footer for the last
    // page only and the summary compete for what remains under the last rows.
    const qreal height = contentRect().height();
    const qreal everyFooter = m_footerPages == FooterPages::Every && !m_footer.isEmpty()
        ? mmToPt(m_footer.heightMm)
        : 0;
    const qreal lastFooter
        = m_footerPages == FooterPages::Last && !m_footer.isEmpty() ? mmToPt(m_footer.heightMm) : 0;
    const qreal summary = m_summary.isEmpty() ? 0 : mmToPt(m_summary.heightMm);
    // A negative row count from the source counts as no rows.
    const int rows = m_rows ? std::max(0, m_rows->rowCount()) : 0;

    auto rowSpace = [&](bool title) {
        return height - headerHeight() - (title ? titleHeight() : 0) - columnTitleHeight()
            - everyFooter - pageNumberHeight();
    };

    QList<PagePlan> plans;
    int row = 0;
    for (;;) {
        PagePlan plan;
        plan.firstRow = row;
        plan.title = plans.isEmpty();
        const qreal space = rowSpace(plan.title);
        // A page always takes a row, so a page too small for one still ends.
        const int perColumn = std::max(1, int(std::floor(space / rowHeight() + 1e-9)));
        plan.rowsPerColumn = perColumn;
        // A page holds perColumn rows in each detail column: with 55 per column and 2 columns, 130
        // rows give pages of 110 and 20.
        plan.rowCount = std::min(perColumn * m_detailColumns, rows - row);
        row += plan.rowCount;
        // When rows remain, this page is full and the loop starts the next page with the title
        // off.
        if (row < rows) {
            plans.append(plan);
            continue;
        }
        // The rows fill at most one column's height, so with several detail columns the free space
        // is measured under the first, tallest column.
        const qreal used = std::min(plan.rowCount, perColumn) * rowHeight();
        // The summary and the last-page footer stay on this page if they fit under the rows, or
        // when the page has no rows; an empty report is therefore one page. Otherwise they move to
        // a page of their own that has firstRow equal to the row count and no rows.
        if (summary + lastFooter <= space - used + 1e-9 || plan.rowCount == 0) {
            plan.summary = true;
            plans.append(plan);
        } else {
            plans.append(plan);
            PagePlan last;
            last.firstRow = rows;
            last.summary = true;
            plans.append(last);
        }
        return plans;
    }
}

bool BandedReport::applyPageLayout(QPagedPaintDevice &device) const
{
    return device.setPageLayout(a4(m_marginsMm));
}

int BandedReport::render(QPagedPaintDevice &device) const
{
    // A printer whose hardware margins are wider than ours refuses the layout; the page is
    // then printed inside its own margins rather than not at all.
    applyPageLayout(device);
    const QList<PagePlan> plans = paginate();
    QPainter painter;
    // Returns 0 when painting cannot begin, and writePdf then reports failure.
    if (!painter.begin(&device))
        return 0;
    // The device's origin is the top left of the area inside the margins.
    painter.scale(device.logicalDpiX() / kPointsPerInch, device.logicalDpiY() / kPointsPerInch);
    for (int i = 0; i < plans.size(); ++i) {
        // Every page after the first needs newPage; a refused page ends the render with 0, even
        // though earlier pages are already painted.
        if (i > 0 && !device.newPage())
            return 0;
        // The page count is known from the plans before any painting, so every page can print
        // "Página n de m".
        paintPage(painter, plans.at(i), ReportPageInfo { i + 1, int(plans.size()) });
    }
    painter.end();
    return int(plans.size());
}

bool BandedReport::writePdf(const QString &fileName, const QString &title) const
{
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Mivo Desktop"));
    writer.setTitle(title);
    return render(writer) > 0;
}

void BandedReport::paintPage(
    QPainter &painter, const PagePlan &plan, const ReportPageInfo &info) const
{
    // Coordinates start at 0,0 because the painter's origin is already inside the margins, so only
    // the content size is used.
    const QRectF content(QPointF(0, 0), contentRect().size());
    const qreal width = content.width();
    qreal y = 0;

    paintHeader(painter, QRectF(0, y, width, headerHeight()));
    y += headerHeight();

    if (plan.title && !m_titleLines.isEmpty()) {
        painter.setFont(reportFont(11, true));
        painter.setPen(Qt::black);
        qreal lineY = y + mmToPt(0.5);
        for (const QString &line : m_titleLines) {
            drawText(
                painter, QRectF(0, lineY, width, mmToPt(kTitleLineMm)), Qt::AlignHCenter, line);
            lineY += mmToPt(kTitleLineMm);
        }
        y += titleHeight();
    }

    const qreal gap = mmToPt(kDetailColumnGapMm);
    // The detail columns share the width left after the gaps between them: on the default 203 mm
    // content width, two columns are (203 - 4) / 2 = 99.5 mm each.
    const qreal columnWidth = (width - gap * (m_detailColumns - 1)) / m_detailColumns;
    for (int c = 0; c < m_detailColumns; ++c) {
        paintColumnTitles(
            painter, QRectF(c * (columnWidth + gap), y, columnWidth, columnTitleHeight()));
    }
    y += columnTitleHeight();

    const int perColumn = plan.rowsPerColumn;
    for (int i = 0; i < plan.rowCount; ++i) {
        const int column = i / perColumn;
        const QRectF band(column * (columnWidth + gap), y + (i % perColumn) * rowHeight(),
            columnWidth, rowHeight());
        paintRow(painter, band, plan.firstRow + i);
    }
    y += std::min(plan.rowCount, perColumn) * rowHeight();

    // The summary starts right under the rows and spans the full width; save and restore stop the
    // band painter's pen, font and brush from reaching the rest of the page.
    if (plan.summary && !m_summary.isEmpty()) {
        const QRectF band(0, y, width, mmToPt(m_summary.heightMm));
        painter.save();
        m_summary.paint(painter, band, info);
        painter.restore();
    }

    // The footer and the page number are anchored to the bottom of the content, not to y, and the
    // footer sits just above the page-number line.
    const qreal bottom = content.height() - pageNumberHeight();
    const bool footerHere
        = !m_footer.isEmpty() && (m_footerPages == FooterPages::Every || info.number == info.count);
    if (footerHere) {
        const qreal h = mmToPt(m_footer.heightMm);
        painter.save();
        m_footer.paint(painter, QRectF(0, bottom - h, width, h), info);
        painter.restore();
    }

    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawLine(QPointF(0, bottom), QPointF(width, bottom));
    painter.setFont(reportFont(7));
    drawText(painter, QRectF(0, bottom, width, pageNumberHeight()), Qt::AlignRight,
        QStringLiteral("Página %1 de %2").arg(info.number).arg(info.count));
}

void BandedReport::paintHeader(QPainter &painter, const QRectF &band) const
{
    const qreal logo = mmToPt(kLogoMm);
    const QRectF logoRect(band.left(), band.top() + mmToPt(1), logo, logo);
    // A null logo falls back to the logo the program draws.
    if (m_header.logo.isNull())
        paintDrawnCompanyLogo(painter, logoRect);
    else
        painter.drawImage(logoRect, m_header.logo); // stretched, as the logo box always was

    // The name and the slogan start 3 mm to the right of the logo and run to the band's right
    // edge, where drawText elides them.
    const qreal textLeft = logoRect.right() + mmToPt(3);
    const qreal textWidth = band.right() - textLeft;
    painter.setPen(Qt::black);
    painter.setFont(reportFont(18, true));
    drawText(painter, QRectF(textLeft, band.top() + mmToPt(0.5), textWidth, mmToPt(8)),
        Qt::AlignLeft, m_header.companyName);
    painter.setFont(reportFont(9));
    drawText(painter, QRectF(textLeft, band.top() + mmToPt(8.5), textWidth, mmToPt(5)),
        Qt::AlignLeft, m_header.slogan);
    painter.setPen(QPen(Qt::black, 0.8));
    painter.drawLine(QPointF(band.left(), band.bottom() - mmToPt(0.5)),
        QPointF(band.right(), band.bottom() - mmToPt(0.5)));
}

QList<QRectF> BandedReport::cellRects(const QRectF &band) const
{
    // The column count comes from the rows source, not from m_columns. Columns beyond m_columns
    // weigh 1 and are left aligned, and negative weights count as 0.
    const int count = m_rows ? m_rows->columnCount() : 0;
    QList<QRectF> rects;
    if (count <= 0)
        return rects;
    qreal total = 0;
    for (int c = 0; c < count; ++c)
        total += c < m_columns.size() ? std::max<qreal>(0, m_columns.at(c).weight) : 1;
    // When every weight is 0, the total becomes the column count, so each cell gets a width of 0
    // instead of a division by zero.
    if (total <= 0)
        total = count;
    qreal x = band.left();
    for (int c = 0; c < count; ++c) {
        const qreal weight = c < m_columns.size() ? std::max<qreal>(0, m_columns.at(c).weight) : 1;
        // Weights of 2, 1 and 1 on a 100 point band give cells of 50, 25 and 25 points.
        const qreal w = band.width() * weight / total;
        rects.append(QRectF(x, band.top(), w, band.height()));
        x += w;
    }
    return rects;
}

void BandedReport::paintColumnTitles(QPainter &painter, const QRectF &band) const
{
    const QList<QRectF> cells = cellRects(band);
    const qreal pad = mmToPt(kCellPaddingMm);
    painter.setPen(Qt::black);
    painter.setFont(reportFont(8, true));
    for (int c = 0; c < cells.size(); ++c) {
        const Qt::Alignment align
            = c < m_columns.size() ? m_columns.at(c).alignment : Qt::Alignment(Qt::AlignLeft);
        // m_rows is dereferenced only when cells is non-empty, and cellRects returns cells only
        // when rows are set.
        drawText(painter, cells.at(c).adjusted(pad, 0, -pad, 0), align, m_rows->columnTitle(c));
    }
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawLine(band.bottomLeft(), band.bottomRight());
}

void BandedReport::paintRow(QPainter &painter, const QRectF &band, int row) const
{
    // The band's colour switches after every row printed: white, grey, white...
    if (m_alternating && row % 2 == 1)
        painter.fillRect(band, QColor::fromRgb(kAlternateRowRgb));
    const QList<QRectF> cells = cellRects(band);
    const qreal pad = mmToPt(kCellPaddingMm);
    painter.setPen(Qt::black);
    painter.setFont(reportFont(8));
    for (int c = 0; c < cells.size(); ++c) {
        const Qt::Alignment align
            = c < m_columns.size() ? m_columns.at(c).alignment : Qt::Alignment(Qt::AlignLeft);
        drawText(painter, cells.at(c).adjusted(pad, 0, -pad, 0), align, m_rows->cellText(row, c));
    }
}

} // namespace mivo
