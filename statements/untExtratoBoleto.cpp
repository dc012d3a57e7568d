/*
 * Builds a printable sales statement for one restaurant. prepare() copies the input and turns the
 * daily record set into report rows. It sets up a banded report: title lines, a summary band drawn
 * by paintSummary() from the stored input, and the decoded boleto as the footer of the last page.
 * preview() then shows that report in a modal preview that can save it as PDF. prepare() must run
 * before preview(), and the object must outlive the report, because the report's summary callback
 * captures this and reads m_rows by pointer.
 */
#include "untExtratoBoleto.h"

#include "boletodrawing.h"
#include "reportpreview.h"

#include "prompts.h"
#include "recordset.h"

#include <QPainter>

using mivo::mmToPt;
using mivo::moneyText;
using mivo::reportFont;

namespace
{

constexpr qreal kSummaryMm = 52;

// Turns a typed percentage into the multiplier label, e.g. "5,5" gives "x5,5%".
QString percentLabel(const QString &percent)
{
    return QStringLiteral("x") + percent + QStringLiteral("%");
}

} // namespace

TfrmBoleto::TfrmBoleto(QObject *parent)
    : QObject(parent)
{
}

void TfrmBoleto::prepare(const Input &input)
{
    m_input = input;
    // The keys are the statement's column names, matched to the DATA, PEDIDOS, DINHEIRO, CARTAO,
    // CUPONS and TOTAL headings.
    m_rows = mivo::RecordSetRows(input.extrato,
        { mivo::dateColumn(QStringLiteral("DATA"), QStringLiteral("Data")),
            mivo::countColumn(QStringLiteral("PEDIDOS"), QStringLiteral("qnt")),
            mivo::moneyColumn(QStringLiteral("DINHEIRO"), QStringLiteral("DINHEIRO")),
            mivo::moneyColumn(QStringLiteral("CARTAO"), QStringLiteral("CARTAO")),
            mivo::moneyColumn(QStringLiteral("CUPONS"), QStringLiteral("Cupons")),
            mivo::moneyColumn(QStringLiteral("TOTAL"), QStringLiteral("Total")) });

    // Starts from a fresh report, so a second prepare() does not keep the bands and rows of the
    // previous one.
    m_report = mivo::BandedReport();
    m_report.setTitleLines({ QStringLiteral("EXTRATO DE VENDAS - ") + input.restaurant,
        QStringLiteral("PERÍODO: ") + input.start.toString(QStringLiteral("dd/MM/yyyy"))
            + QStringLiteral(" a ") + input.end.toString(QStringLiteral("dd/MM/yyyy")) });
    m_report.setRows(&m_rows);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The shares add up to 6; the two narrow leading columns take 1.2 + 0.8 = 2, so each money
    // column spans one sixth of the width.
    m_report.setColumns({ { 1.2, Qt::AlignLeft | Qt::AlignVCenter }, { 0.8, Qt::AlignCenter },
        { 1, right }, { 1, right }, { 1, right }, { 1, right } });
    m_report.setAlternatingRows(true);
    m_report.setSummary(
        { kSummaryMm, [this](QPainter &p, const QRectF &band, const mivo::ReportPageInfo &) {
             paintSummary(p, band);
         } });

    mivo::BoletoTexts texts;
    texts.payer = input.restaurant;
    texts.documentDate = input.today.toString(QStringLiteral("dd/MM/yyyy"));
    // Blank lines of the instructions box are spacing on screen, not on the boleto.
    for (const QString &line : input.instructions)
        if (!line.trimmed().isEmpty())
            texts.instructions << line;
    texts.pixKey = input.pixKey;
    texts.bankLogo = input.bankLogo;
    // The boleto and the texts are captured by value, so the footer does not depend on m_input
    // staying unchanged.
    const mivo::DecodedBoleto boleto = input.boleto;
    // The footer is as tall as a boleto and is painted only under the last page, after all the
    // rows.
    m_report.setPageFooter(
        { mivo::boletoSizeMm().height(),
            [boleto, texts](QPainter &p, const QRectF &band, const mivo::ReportPageInfo &) {
                mivo::paintBoleto(p, band, boleto, texts);
            } },
        mivo::BandedReport::FooterPages::Last);
}

void TfrmBoleto::paintSummary(QPainter &p, const QRectF &band) const
{
    const Input &in = m_input;
    const qreal w = band.width();
    const qreal line = mmToPt(4.6);
    // x and width are fractions of the band width, while y is in points from the band top. For a
    // 540 pt band, at(2 * col, ...) starts 180 pt in.
    auto at = [&](qreal x, qreal y, qreal width, Qt::Alignment align, const QString &text) {
        p.drawText(QRectF(band.left() + x * w, band.top() + y, width * w, line),
            align | Qt::AlignVCenter, text);
    };
    const Qt::Alignment right = Qt::AlignRight;
    p.setPen(Qt::black);
    p.drawLine(band.topLeft(), band.topRight());

    // Totals of the period, under the columns they sum (the row's column shares).
    p.setFont(reportFont(8, true));
    qreal y = mmToPt(1);
    at(0, y, 0.35, Qt::AlignLeft,
        QStringLiteral("Pedidos: ")
            + QString::number(qint64(mivo::sumOf(*in.extrato, QStringLiteral("qnt")))));
    // The first two column shares add to 2, so the money columns start at 2/6, 3/6, 4/6 and 5/6 of
    // the width.
    const qreal col = 1.0 / 6.0;
    at(2 * col, y, col * 0.62, right, moneyText(mivo::firstValue(in.total, "DINHEIRO")));
    // Each money cell is split into 62% for the value and 38% for its percentage label.
    at(2 * col + col * 0.62, y, col * 0.38, Qt::AlignLeft,
        QStringLiteral(" ") + percentLabel(in.cashPercent));
    at(3 * col, y, col * 0.62, right, moneyText(mivo::firstValue(in.total, "CARTAO")));
    at(3 * col + col * 0.62, y, col * 0.38, Qt::AlignLeft,
        QStringLiteral(" ") + percentLabel(in.cardPercent));
    at(4 * col, y, col * 0.62, right, moneyText(mivo::firstValue(in.total, "Cupons")));
    at(4 * col + col * 0.62, y, col * 0.38, Qt::AlignLeft,
        QStringLiteral(" ") + percentLabel(in.cashPercent));
    at(5 * col, y, col, right, moneyText(mivo::firstValue(in.total, "Total")));
    y += line;
    at(0, y, 0.3, Qt::AlignLeft, QStringLiteral("COMISSÃO:"));
    at(2 * col, y, col * 0.62, right, moneyText(mivo::firstValue(in.comissao, "DINHEIRO")));
    at(3 * col, y, col * 0.62, right, moneyText(mivo::firstValue(in.comissao, "CARTAO")));
    at(4 * col, y, col * 0.62, right, moneyText(mivo::firstValue(in.comissao, "Cupons")));
    // The total commission comes from the separate tcomissao set rather than from the comissao
    // row.
    at(5 * col, y, col, right, moneyText(mivo::firstValue(in.tcomissao, "Total")));

    // Settlement block on the right, messages on the left.
    y += line + mmToPt(3);
    const qreal top = y;
    const QList<std::pair<QString, QString>> figures {
        { QStringLiteral("TOTAL BRUTO:"), moneyText(mivo::firstValue(in.total, "Total")) },
        { QStringLiteral("VALOR DAS COMISSÕES:"),
            moneyText(mivo::firstValue(in.tcomissao, "Total")) },
        { QStringLiteral("TOTAL DOS CUPONS:"), moneyText(mivo::firstValue(in.total, "Cupons")) },
    };
    p.setFont(reportFont(9));
    for (const auto &[caption, value] : figures) {
        at(0.55, y, 0.27, right, caption);
        at(0.82, y, 0.18, right, QStringLiteral("R$ ") + value);
        y += line;
    }
    // The settlement the statement computed; the boleto shows its own value below.
    p.setFont(reportFont(10, true));
    at(0.55, y, 0.27, right, QStringLiteral("VALOR LÍQUIDO:"));
    at(0.82, y, 0.18, right, QStringLiteral("R$ ") + moneyText(in.settlement));

    // Goes back to the top of the settlement block, so the messages are drawn beside the figures
    // rather than under them.
    y = top;
    p.setFont(reportFont(9, true));
    at(0, y, 0.5, Qt::AlignLeft, QStringLiteral("Mensagens"));
    y += line;
    p.setPen(Qt::red);
    for (const QString &message : in.messages) {
        // y is measured from the band top, so any message that would cross the bottom of the band
        // is dropped, along with every message after it.
        if (y + line > band.height())
            break;
        at(0, y, 0.52, Qt::AlignLeft, message);
        y += line;
    }
    // Restores black so later painting in the band is not drawn in red.
    p.setPen(Qt::black);
}

void TfrmBoleto::preview(QWidget *parent)
{
    // Shows the report prepared last. Before any prepare() call, this is the default-constructed
    // report.
    showReportPreview(m_report, QStringLiteral("Extrato de vendas"), parent);
}

void showReportPreview(const mivo::BandedReport &report, const QString &title, QWidget *parent)
{
    mivo::ReportPreview preview(report, parent);
    preview.setObjectName(QStringLiteral("reportPreview"));
    preview.setWindowTitle(title);
    // The lambda captures report and title by reference; this holds because exec() blocks until
    // the preview closes.
    QObject::connect(&preview, &mivo::ReportPreview::savePdfRequested, &preview, [&] {
        const QString file = mivo::Prompts::instance().saveFileName(
            QStringLiteral("Salvar PDF"), QStringLiteral("Arquivos PDF (*.pdf)"));
        // An empty name means the dialog was cancelled, so nothing is written.
        if (file.isEmpty())
            return;
        if (!report.writePdf(file, title))
            mivo::Prompts::instance().message(
                QStringLiteral("Não foi possível gravar o arquivo %1").arg(file));
    });
    preview.exec();
}
