// The banded report renderer, read back from the PDF it writes: the texts every page
// carries, rows spilling onto further pages, the alternating row background, the preview.
#include "bandedreport.h"
#include "readback.h"
#include "reportpreview.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QToolBar>

#include <algorithm>

using mivo::BandedReport;
using FooterPages = mivo::BandedReport::FooterPages;

// Registers the footer choice so it can be a QTest data column.
Q_DECLARE_METATYPE(FooterPages)

namespace
{

// Serves fixed cell texts to the report; the column count comes from the titles, so every row
// needs at least that many cells.
class ListRows final : public mivo::ReportRows
{
public:
    ListRows(QStringList titles, QList<QStringList> rows)
        : m_titles(std::move(titles))
        , m_rows(std::move(rows))
    {
    }
    int columnCount() const override { return int(m_titles.size()); }
    QString columnTitle(int column) const override { return m_titles.at(column); }
    int rowCount() const override { return int(m_rows.size()); }
    QString cellText(int row, int column) const override { return m_rows.at(row).at(column); }

private:
    QStringList m_titles;
    QList<QStringList> m_rows;
};

// Pads the row number to four digits, so 7 gives "R0007"; every tag is five characters, which is
// how the tests find row words on a page.
QString rowTag(int row)
{
    return QStringLiteral("R%1").arg(row, 4, 10, QLatin1Char('0'));
}

// Rows R0000, R0001... with a day and an amount, as the sales statement has them.
ListRows numberedRows(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        // The second cell cycles from 0001 to 0009, and the third is 100 plus the row, so row 2
        // prints "102,50".
        rows.append({ rowTag(i), QStringLiteral("%1").arg(i % 9 + 1, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1,50").arg(100 + i) });
    }
    return ListRows(
        { QStringLiteral("DATA"), QStringLiteral("PEDIDOS"), QStringLiteral("TOTAL") }, rows);
}

mivo::ReportBand textBand(qreal heightMm, const QString &text)
{
    // The band paints its text at the top left of the rectangle it is given and ignores the page
    // information.
    return mivo::ReportBand { heightMm,
        [text](QPainter &p, const QRectF &r, const mivo::ReportPageInfo &) {
            p.setFont(mivo::reportFont(9, true));
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
        } };
}

int count(const QList<readback::Word> &words, const QString &text)
{
    // Counts whole-word matches only, so "Página" does not match a word such as "Páginas".
    return int(std::count_if(
        words.begin(), words.end(), [&](const readback::Word &w) { return w.text == text; }));
}

} // namespace

class TestBandedReport final : public QObject
{
    Q_OBJECT

private slots:
    void printsEveryBandText();
    void paginates_data();
    void paginates();
    void alternatesRowBackground_data();
    void alternatesRowBackground();
    void reportsUnwritablePdf();
    void previewPaintsAndOffersPdf();
};

void TestBandedReport::printsEveryBandText()
{
    const ListRows rows = numberedRows(3);
    BandedReport report;
    report.setTitleLines({ QStringLiteral("EXTRATO DE VENDAS - CANTINA D'ÁGUA"),
        QStringLiteral("PERÍODO: 01/11/2026 a 30/11/2026") });
    report.setRows(&rows);
    report.setSummary(textBand(10, QStringLiteral("Total das vendas: R$ 1.234,56")));
    report.setPageFooter(textBand(10, QStringLiteral("Mensagens no rodapé")), FooterPages::Every);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(report.writePdf(pdf));
    const QStringList pages = readback::pdfPages(pdf);
    // Three rows, the titles, the summary and the footer all fit on one page.
    QCOMPARE(pages.size(), 1);
    // -layout spreads words by their place on paper; the texts are compared word by word.
    const QString page = pages.first().simplified();
    for (const QString &text : { QStringLiteral("Mivo Delivery"), mivo::ReportHeader().slogan,
             QStringLiteral("EXTRATO DE VENDAS - CANTINA D'ÁGUA"),
             QStringLiteral("PERÍODO: 01/11/2026 a 30/11/2026"), QStringLiteral("DATA"),
             QStringLiteral("PEDIDOS"), QStringLiteral("TOTAL"), QStringLiteral("R0002"),
             QStringLiteral("102,50"), QStringLiteral("Total das vendas: R$ 1.234,56"),
             QStringLiteral("Mensagens no rodapé"), QStringLiteral("Página 1 de 1") }) {
        QVERIFY2(page.contains(text.simplified()),
            qPrintable(text + QStringLiteral(" missing in:\n") + page));
    }

    // The margins hold: nothing is printed closer to the edges than 4, 2, 3 and 3 mm (less
    // a point: a glyph's box may start a little before its pen position).
    const auto words = readback::pdfWords(pdf);
    QCOMPARE(words.size(), 1);
    // A4 in points; the word boxes from pdfWords use the same units with the origin at the top
    // left.
    const QRectF a4(0, 0, 595.28, 841.89);
    const QRectF inside
        = a4.adjusted(mivo::mmToPt(4), mivo::mmToPt(2), -mivo::mmToPt(3), -mivo::mmToPt(3))
              .adjusted(-1, -1, 1, 1);
    for (const auto &w : words.first())
        QVERIFY2(inside.contains(w.box),
            qPrintable(QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(w.text)
                           .arg(w.box.left())
                           .arg(w.box.top())
                           .arg(w.box.right())
                           .arg(w.box.bottom())));
}

void TestBandedReport::paginates_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("detailColumns");
    QTest::addColumn<qreal>("summaryMm");
    QTest::addColumn<qreal>("footerMm");
    QTest::addColumn<FooterPages>("footerPages");
    QTest::addColumn<int>("pages");

    // A4 less 2 + 3 mm margins leaves 292 mm: 52 rows under the title, 55 on later pages.
    QTest::newRow("no rows: headers and summary")
        << 0 << 1 << 20.0 << 0.0 << FooterPages::Every << 1;
    QTest::newRow("one page") << 10 << 1 << 20.0 << 0.0 << FooterPages::Every << 1;
    QTest::newRow("60 days spill") << 60 << 1 << 20.0 << 0.0 << FooterPages::Every << 2;
    QTest::newRow("60 days, boleto on the last page")
        << 60 << 1 << 30.0 << 120.0 << FooterPages::Last << 2;
    // A 120 mm footer on every page leaves less room for rows on each page, so the same 60 rows
    // need three pages instead of two.
    QTest::newRow("60 days, boleto on every page")
        << 60 << 1 << 30.0 << 120.0 << FooterPages::Every << 3;
    // 52 rows fill the first page exactly, so the summary goes onto a second page by itself.
    QTest::newRow("summary without room moves on")
        << 52 << 1 << 20.0 << 0.0 << FooterPages::Every << 2;
    QTest::newRow("200 rows") << 200 << 1 << 20.0 << 10.0 << FooterPages::Every << 4;
    // With two detail columns, 100 rows fit on one page, going down the first column and then the
    // second.
    QTest::newRow("two columns, filled down") << 100 << 2 << 0.0 << 0.0 << FooterPages::Every << 1;
    QTest::newRow("two columns spill") << 120 << 2 << 0.0 << 0.0 << FooterPages::Every << 2;
}

void TestBandedReport::paginates()
{
    QFETCH(int, rows);
    QFETCH(int, detailColumns);
    QFETCH(qreal, summaryMm);
    QFETCH(qreal, footerMm);
    QFETCH(FooterPages, footerPages);
    QFETCH(int, pages);

    const ListRows list = numberedRows(rows);
    BandedReport report;
    report.setTitleLines({ QStringLiteral("TITULO"), QStringLiteral("PERIODO") });
    report.setRows(&list);
    report.setDetailColumns(detailColumns);
    if (summaryMm > 0)
        report.setSummary(textBand(summaryMm, QStringLiteral("RESUMO")));
    if (footerMm > 0)
        report.setPageFooter(textBand(footerMm, QStringLiteral("RODAPE")), footerPages);
    // The page count from paginate() must match both the expected count and the pages of the
    // written PDF.
    QCOMPARE(report.paginate().size(), pages);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(report.writePdf(pdf));
    const auto words = readback::pdfWords(pdf);
    QCOMPARE(words.size(), pages);

    // Half the A4 width in points separates words in the left detail column from words in the
    // right one.
    const qreal middle = 595.28 / 2;
    int next = 0; // every row once, in order: down the first column, then the next
    for (int p = 0; p < pages; ++p) {
        const auto &page = words.at(p);
        const bool last = p == pages - 1;
        QCOMPARE(count(page, QStringLiteral("TITULO")), p == 0 ? 1 : 0);
        // The column titles are repeated once for each detail column on every page.
        QCOMPARE(count(page, QStringLiteral("PEDIDOS")), detailColumns);
        QCOMPARE(count(page, QStringLiteral("RESUMO")), last && summaryMm > 0 ? 1 : 0);
        const bool footer = footerMm > 0 && (footerPages == FooterPages::Every || last);
        QCOMPARE(count(page, QStringLiteral("RODAPE")), footer ? 1 : 0);
        QVERIFY(count(page, QStringLiteral("Página")) == 1);
        const QString pageNumber = QStringLiteral("%1 de %2").arg(p + 1).arg(pages);
        // Runs pdftotext again for each page, to find "Página 1 de 2" as a phrase in the layout
        // text.
        QVERIFY2(readback::pdfPages(pdf).at(p).contains(QStringLiteral("Página ") + pageNumber),
            qPrintable(pageNumber));

        QList<readback::Word> tags;
        for (const auto &w : page) {
            // Keeps five-character words that start with R, which are the row tags.
            if (w.text.startsWith(u'R') && w.text.size() == 5 && w.text != QStringLiteral("RODAP"))
                tags.append(w);
        }
        std::sort(tags.begin(), tags.end(), [&](const readback::Word &a, const readback::Word &b) {
            const bool aRight = a.box.left() > middle;
            const bool bRight = b.box.left() > middle;
            // Words in different columns sort the left column first, because the comparator
            // returns bRight; words in the same column sort from top to bottom.
            return aRight != bRight ? bRight : a.box.top() < b.box.top();
        });
        // The tag numbering continues across pages, so a row that is lost or printed twice breaks
        // the sequence.
        for (const auto &w : tags) {
            QCOMPARE(w.text, rowTag(next));
            ++next;
        }
    }
    // Every row was printed exactly once.
    QCOMPARE(next, rows);
}

void TestBandedReport::alternatesRowBackground_data()
{
    QTest::addColumn<bool>("alternating");
    QTest::newRow("statement and finished orders") << true;
    QTest::newRow("sales statement") << false;
}

// Sixty rows give two pages, so the shading pattern is also checked across the page break.
void TestBandedReport::alternatesRowBackground()
{
    QFETCH(bool, alternating);
    const ListRows list = numberedRows(60);
    BandedReport report;
    report.setRows(&list);
    report.setAlternatingRows(alternating);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(report.writePdf(pdf));
    const auto words = readback::pdfWords(pdf);
    QCOMPARE(words.size(), 2);

    // First row white, second grey, third white..., carried on across the page break.
    for (int p = 0; p < words.size(); ++p) {
        // At 72 dpi a pixel equals a point, so word boxes from pdfWords address the page image
        // directly.
        const QImage image = readback::pdfPageImage(pdf, p + 1, 72, dir);
        QVERIFY(!image.isNull());
        for (const auto &w : words.at(p)) {
            if (!w.text.startsWith(QStringLiteral("R0")))
                continue;
            // The row number comes from the tag: "R0013" gives 13.
            const int row = QStringView(w.text).mid(1).toInt();
            // Beside the text, inside the row's band.
            const QColor pixel = image.pixelColor(int(w.box.right() + 6), int(w.box.center().y()));
            // When shading is on, odd rows must be grey 230 and even rows white 255, within 2 per
            // channel.
            const int expected = alternating && row % 2 == 1 ? 230 : 255;
            QVERIFY2(qAbs(pixel.red() - expected) <= 2 && qAbs(pixel.green() - expected) <= 2
                    && qAbs(pixel.blue() - expected) <= 2,
                qPrintable(QStringLiteral("%1: %2").arg(w.text, pixel.name())));
        }
    }
}

void TestBandedReport::reportsUnwritablePdf()
{
    const ListRows list = numberedRows(3);
    BandedReport report;
    report.setRows(&list);
    QTemporaryDir dir;
    // The missing folder makes QPainter::begin fail, and the test requires that warning to appear.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!report.writePdf(dir.filePath(QStringLiteral("missing/folder/report.pdf"))));
}

// Sixty rows in the preview give the same two pages that paginate produces, and the save action
// only emits a request.
void TestBandedReport::previewPaintsAndOffersPdf()
{
    const ListRows list = numberedRows(60);
    BandedReport report;
    report.setRows(&list);
    mivo::ReportPreview preview(report);
    auto *toolBar = preview.findChild<QToolBar *>();
    QVERIFY(toolBar);
    QVERIFY(toolBar->actions().contains(preview.savePdfAction()));
    QCOMPARE(preview.savePdfAction()->text(), QStringLiteral("Salvar PDF"));

    QSignalSpy saveRequests(&preview, &mivo::ReportPreview::savePdfRequested);
    preview.savePdfAction()->trigger();
    QCOMPARE(saveRequests.size(), 1);

    auto *pages = preview.findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    // updatePreview lays out the pages now, so pageCount reflects the report.
    pages->updatePreview();
    QCOMPARE(pages->pageCount(), 2);
}

QTEST_MAIN(TestBandedReport)
#include "tst_bandedreport.moc"
