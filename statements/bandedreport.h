#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// A small banded report over QPainter, for the statement and sales printouts: page header,
// title, column titles, detail rows, summary and page footer on A4 pages. It paints on any
// paged device, so the same report goes to the print preview, the printer and a PDF file.
//
// Band painters draw in points (1/72 inch) from the band's top left; fonts made with
// reportFont() have their size in those points whatever the device's resolution.
namespace mivo
{

// The detail rows, from whatever holds them (a record set, a list, a test).
class ReportRows
{
public:
    virtual ~ReportRows() = default;
    virtual int columnCount() const = 0;
    virtual QString columnTitle(int column) const = 0;
    virtual int rowCount() const = 0;
    virtual QString cellText(int row, int column) const = 0;
};

struct ReportColumn final {
    qreal weight = 1; // share of the row's width
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct ReportPageInfo final {
    int number = 1; // 1-based
    int count = 1;
};

// A band drawn by the report's owner: its height, and a painter that gets the band's
// rectangle (in points) and the page being printed.
struct ReportBand final {
    qreal heightMm = 0;
    std::function<void(QPainter &, const QRectF &, const ReportPageInfo &)> paint;

    bool isEmpty() const { return heightMm <= 0 || !paint; }
};

// The common header of every printout: company logo, name and slogan.
struct ReportHeader final {
    QImage logo; // null: the program draws one
    QString companyName = QStringLiteral("Mivo Delivery");
    QString slogan = QStringLiteral("Seu pedido, do restaurante à sua porta");
};

// Arial at sizePt points (on the report's point-based painter).
QFont reportFont(int sizePt, bool bold = false);
qreal mmToPt(qreal mm);

// Light grey of the alternating detail rows (red, green and blue 230).
inline constexpr unsigned kAlternateRowRgb = 0xE6E6E6;

class BandedReport final
{
public:
    enum class FooterPages {
        Every,
        Last, // a band printed once, under the summary's page (the boleto)
    };

    struct PagePlan {
        int firstRow = 0;
        int rowCount = 0;
        int rowsPerColumn = 1;
        bool title = false;
        bool summary = false;
    };

    BandedReport();

    void setMarginsMm(const QMarginsF &margins); // left, top, right, bottom
    void setHeader(const ReportHeader &header);
    void setTitleLines(const QStringList &lines); // centred and bold, on the first page
    void setRows(const ReportRows *rows); // not owned; must outlive printing
    void setColumns(const QList<ReportColumn> &columns);
    void setAlternatingRows(bool on); // white, grey, white... across pages
    // Rows side by side in this many columns, each filled down before the next.
    void setDetailColumns(int count);
    void setSummary(const ReportBand &band);
    void setPageFooter(const ReportBand &band, FooterPages pages);

    // Pages the report takes (at least one: headers and summary print without rows).
    QList<PagePlan> paginate() const;

    // A4 portrait with the report's margins (a print preview needs it before painting).
    bool applyPageLayout(QPagedPaintDevice &device) const;
    // Sets A4 portrait and the margins on the device (when it takes them), then paints every
    // page. Returns the number of pages, 0 when the device could not be painted on.
    int render(QPagedPaintDevice &device) const;
    bool writePdf(const QString &fileName, const QString &title = QString()) const;

private:
    QRectF contentRect() const; // in points, relative to the page
    qreal headerHeight() const;
    qreal titleHeight() const;
    qreal columnTitleHeight() const;
    qreal rowHeight() const;
    qreal pageNumberHeight() const;
    void paintPage(QPainter &painter, const PagePlan &plan, const ReportPageInfo &info) const;
    void paintHeader(QPainter &painter, const QRectF &band) const;
    void paintColumnTitles(QPainter &painter, const QRectF &band) const;
    void paintRow(QPainter &painter, const QRectF &band, int row) const;
    QList<QRectF> cellRects(const QRectF &band) const;

    QMarginsF m_marginsMm { 4, 2, 3, 3 };
    ReportHeader m_header;
    QStringList m_titleLines;
    const ReportRows *m_rows = nullptr;
    QList<ReportColumn> m_columns;
    bool m_alternating = false;
    int m_detailColumns = 1;
    ReportBand m_summary;
    ReportBand m_footer;
    FooterPages m_footerPages = FooterPages::Every;
};

// The company logo the program draws when there is no logo file.
void paintDrawnCompanyLogo(QPainter &painter, const QRectF &rect);

} // namespace mivo
