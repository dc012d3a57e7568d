// The boleto at the foot of the statement: its texts and decoded fields read back from the
// PDF, the bar code scanned from the printed page, the bank logo drawn when there is no file.
#include "bandedreport.h"
#include "boleto.h"
#include "boletodrawing.h"
#include "readback.h"

#include <QPainter>

namespace
{

// Paints a decoded boleto into the last-page footer of a banded PDF report and checks the result
// by reading it back. The extracted text must hold every caption, decoded field and custom text,
// and the page scanned as an image must yield exactly the boleto's bar code. When no image file is
// found, the bank logo must be drawn as text, and chosen words must be inked red or black. Each
// test decodes its line against the fixed kToday and writes the PDF through writeBoletoPdf into a
// QTemporaryDir that is deleted when the test ends.
const QDate kToday(2026, 12, 15);
// The demo line in its printed form with dots and blanks. Decoding strips them, and the line
// printed on the page must match this string exactly.
const QString kDemoLine = QStringLiteral("36490.00001 03394.012003 00012.345179 4 16870000013900");

// Payer, document date, PIX key and instructions that the boleto prints besides its decoded
// fields. printsEveryText looks for each of them on the page.
mivo::BoletoTexts sampleTexts()
{
    mivo::BoletoTexts t;
    t.payer = QStringLiteral("Cantina da Nonna");
    t.documentDate = QStringLiteral("15/12/2026");
    t.pixKey = QStringLiteral("financeiro@mivo.com.br");
    // The first and last of the five instruction entries are empty, and the other three must each
    // appear on the page.
    t.instructions = { QString(),
        QStringLiteral("Sr. Caixa, conceder desconto de 10% se pago até o vencimento"),
        QStringLiteral("Sr. Caixa, cobrar juros de 0,01% ao dia após vencimento."),
        QStringLiteral("Sr. Caixa, cobrar multa de 1% após vencimento."), QString() };
    return t;
}

// The boleto as the statement will print it: in the last page's footer.
bool writeBoletoPdf(
    const QString &file, const mivo::DecodedBoleto &boleto, const mivo::BoletoTexts &texts)
{
    mivo::BandedReport report;
    // The footer band is as tall as the boleto, and FooterPages::Last puts it on the last page
    // only. With no body bands the report has a single page, which printsEveryText checks.
    report.setPageFooter(mivo::ReportBand { mivo::boletoSizeMm().height(),
                             [&](QPainter &p, const QRectF &r, const mivo::ReportPageInfo &) {
                                 mivo::paintBoleto(p, r, boleto, texts);
                             } },
        mivo::BandedReport::FooterPages::Last);
    return report.writePdf(file);
}

} // namespace

class TestBoletoDrawing final : public QObject
{
    Q_OBJECT

private slots:
    void printsEveryText();
    void scansBarCodeFromPage_data();
    void scansBarCodeFromPage();
    void drawsBankLogoWithoutFile_data();
    void drawsBankLogoWithoutFile();
    void printsInRed_data();
    void printsInRed();
};

void TestBoletoDrawing::printsEveryText()
{
    const auto boleto = mivo::decodeTypeableLine(kDemoLine, kToday);
    QVERIFY(boleto.has_value());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("boleto.pdf"));
    QVERIFY(writeBoletoPdf(pdf, *boleto, sampleTexts()));
    const QStringList pages = readback::pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    // simplified() collapses the line breaks and runs of blanks left by text extraction. Each
    // expected text is simplified too, so the way text wraps on the page does not matter.
    const QString page = pages.first().simplified();

    const QStringList expected { // payer's receipt
        QStringLiteral("Recibo do pagador"), QStringLiteral("Beneficiário"),
        QStringLiteral("Agencia / Codigo Beneficiário"), QStringLiteral("Pagador"),
        QStringLiteral("Nosso Número"), QStringLiteral("Vencimento"),
        QStringLiteral("Número do Documento"), QStringLiteral("Espécie"),
        QStringLiteral("Valor do Documento"),
        QStringLiteral("Motivo de não entrega. (Para uso da empresa entregadora)"),
        QStringLiteral("[ ] Mudou-se"), QStringLiteral("[ ] Recusado"),
        QStringLiteral("[ ] Desconhecido"), QStringLiteral("[ ] Ausente"),
        QStringLiteral("[ ] Não procurado"), QStringLiteral("[ ] Falecido"),
        QStringLiteral("[ ] Não existe nº. indicado"), QStringLiteral("[ ] Endereço insuficiente"),
        QStringLiteral("[ ] Outros (anotar no verso)"),
        QStringLiteral("Recebemos o Título / Ausente"),
        QStringLiteral("com as caracteristícas acima"), QStringLiteral("Data"),
        QStringLiteral("Assinatura"), QStringLiteral("Para uso do banco"),
        // compensation part
        QStringLiteral("Local de Pagamento"), QStringLiteral("Agência / Código Beneficiário"),
        QStringLiteral("Data do Documento"), QStringLiteral("Espécie Doc."),
        QStringLiteral("Aceite"), QStringLiteral("Data do Processamento"),
        QStringLiteral("Carteira"), QStringLiteral("Quantidade"), QStringLiteral("Valor"),
        QStringLiteral("( = ) Valor do Documento"),
        QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                       "responsabilidade do beneficiário.)"),
        QStringLiteral("( - ) Desconto / Abatimento"), QStringLiteral("( + ) Mora / Multa"),
        QStringLiteral("( = ) Valor Cobrado"), QStringLiteral("CPF / CNPJ"),
        QStringLiteral("Código de Baixa"), QStringLiteral("Sacador/Avalista:"),
        QStringLiteral("Autenticação Mecânica - Ficha de Compensação"),
        QStringLiteral("Pague com PIX: financeiro@mivo.com.br"),
        // decoded and fixed values
        QStringLiteral("364-6"), kDemoLine, QStringLiteral("3394/3394012"),
        QStringLiteral("33940120000012345"), QStringLiteral("000012345"),
        QStringLiteral("10/01/2027"), QStringLiteral("139,00"), QStringLiteral("R$"),
        QStringLiteral("MIVO DELIVERY - GerenciaNet"),
        QStringLiteral("Pagável em qualquer banco ou lotérica"), QStringLiteral("Cantina da Nonna"),
        QStringLiteral("15/12/2026"), QStringLiteral("26"), QStringLiteral("17"),
        QStringLiteral("Sr. Caixa, conceder desconto de 10% se pago até o vencimento"),
        QStringLiteral("Sr. Caixa, cobrar juros de 0,01% ao dia após vencimento."),
        QStringLiteral("Sr. Caixa, cobrar multa de 1% após vencimento.")
    };
    for (const QString &text : expected) {
        QVERIFY2(page.contains(text.simplified()),
            qPrintable(text + QStringLiteral(" missing in:\n") + pages.first()));
    }
    // Both parts carry the bank number, the line, the due date and the value.
    QCOMPARE(page.count(QStringLiteral("364-6")), 2);
    QCOMPARE(page.count(kDemoLine), 2);
    // The due date and value may appear more often than once per part, so only a minimum is
    // checked; the value must appear at least three times.
    QVERIFY(page.count(QStringLiteral("10/01/2027")) >= 2);
    QVERIFY(page.count(QStringLiteral("139,00")) >= 3);
}

// The same page is scanned at 300 dpi and at a coarser 150 dpi, where each bar covers fewer
// pixels.
void TestBoletoDrawing::scansBarCodeFromPage_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("dpi");
    QTest::newRow("demo line") << kDemoLine << 300;
    QTest::newRow("bank 001") << QStringLiteral("00190000090123456712934567890172810000000013900")
                              << 300;
    QTest::newRow("coarse scan") << kDemoLine << 150;
}

void TestBoletoDrawing::scansBarCodeFromPage()
{
    QFETCH(QString, line);
    QFETCH(int, dpi);
    const auto boleto = mivo::decodeTypeableLine(line, kToday);
    QVERIFY(boleto.has_value());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("boleto.pdf"));
    QVERIFY(writeBoletoPdf(pdf, *boleto, sampleTexts()));
    // The printed page as a scan, the whole page: only the bar code is found.
    const QImage page = readback::pdfPageImage(pdf, 1, dpi, dir);
    QVERIFY(!page.isNull());
    // The expected code is barCode, the rearranged 44 digits, not the typeable line printed above
    // it.
    QCOMPARE(readback::interleaved2of5(page, dir), QStringList { boleto->barCode });
}

// drawnName is the bank name shown by the drawn logo. An unlisted code such as 999 is shown as
// Banco followed by the code.
void TestBoletoDrawing::drawsBankLogoWithoutFile_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("logoFile");
    QTest::addColumn<QString>("drawnName");
    QTest::newRow("no file: drawn") << kDemoLine << false << "Gerencianet";
    QTest::newRow("file: printed instead") << kDemoLine << true << "Gerencianet";
    QTest::newRow("bank 001 drawn")
        << QStringLiteral("00190000090123456712934567890172810000000013900") << false
        << "Banco do Brasil";
    QTest::newRow("unlisted bank drawn by code")
        << QStringLiteral("99990000090123456712934567890172810000000013900") << false
        << "Banco 999";
}

void TestBoletoDrawing::drawsBankLogoWithoutFile()
{
    QFETCH(QString, line);
    QFETCH(bool, logoFile);
    QFETCH(QString, drawnName);
    const auto boleto = mivo::decodeTypeableLine(line, kToday);
    QVERIFY(boleto.has_value());
    QTemporaryDir dir;
    if (logoFile) {
        QImage logo(120, 30, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        // The file is named after bankCode with .bmp and placed in the directory that loadBankLogo
        // searches.
        QVERIFY(logo.save(dir.filePath(boleto->bankCode + QStringLiteral(".bmp")), "BMP"));
    }
    mivo::BoletoTexts texts = sampleTexts();
    texts.bankLogo = mivo::loadBankLogo(dir.path(), *boleto);
    // A null logo means no file was found, and only then must the logo be drawn as text.
    QCOMPARE(texts.bankLogo.isNull(), !logoFile);

    const QString pdf = dir.filePath(QStringLiteral("boleto.pdf"));
    QVERIFY(writeBoletoPdf(pdf, *boleto, texts));
    const QString page = readback::pdfPages(pdf).value(0).simplified();
    // The drawn logo shows the bank code and name on both parts.
    QCOMPARE(page.count(drawnName), logoFile ? 0 : 2);
    // QString::count is case-sensitive, so the fixed caption MIVO DELIVERY - GerenciaNet is not
    // counted for Gerencianet. When the logo comes from a file, both counts are 0.
    QCOMPARE(page.count(boleto->bankCode + u' ' + drawnName), logoFile ? 0 : 2);
}

// The PIX line and the instructions must be red; the guarantor caption and the payment place must
// be black.
void TestBoletoDrawing::printsInRed_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("red");
    QTest::newRow("PIX line") << "PIX:" << true;
    QTest::newRow("instruction line") << "multa" << true;
    QTest::newRow("guarantor caption") << "Sacador/Avalista:" << false;
    QTest::newRow("payment place") << "lotérica" << false;
}

void TestBoletoDrawing::printsInRed()
{
    QFETCH(QString, word);
    QFETCH(bool, red);
    const auto boleto = mivo::decodeTypeableLine(kDemoLine, kToday);
    QVERIFY(boleto.has_value());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("boleto.pdf"));
    QVERIFY(writeBoletoPdf(pdf, *boleto, sampleTexts()));
    // pdfWords gives, per page, each word with its box in PDF points, and value(0) takes the first
    // page.
    const auto words = readback::pdfWords(pdf).value(0);
    const int dpi = 150;
    const QImage image = readback::pdfPageImage(pdf, 1, dpi, dir);

    // The word's last occurrence is in the compensation part (the receipt prints the
    // instructions in black); its darkest pixel tells the ink.
    const readback::Word *found = nullptr;
    for (const auto &w : words) {
        if (w.text == word)
            found = &w;
    }
    QVERIFY2(found, qPrintable(word));
    // PDF points are 1/72 inch, so at 150 dpi a box coordinate is multiplied by about 2.08 to
    // reach pixels.
    const qreal s = dpi / 72.0;
    // Starting from white, any darker pixel replaces ink, which leaves the darkest pixel of the
    // box.
    QColor ink = Qt::white;
    for (int y = int(found->box.top() * s); y <= int(found->box.bottom() * s); ++y) {
        for (int x = int(found->box.left() * s); x <= int(found->box.right() * s); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < ink.lightness())
                ink = c;
        }
    }
    const bool isRed = ink.red() > 180 && ink.green() < 90 && ink.blue() < 90;
    const bool isBlack = ink.red() < 90 && ink.green() < 90 && ink.blue() < 90;
    // On failure, the message shows the ink found as #rrggbb.
    QVERIFY2(red ? isRed : isBlack, qPrintable(ink.name()));
}

QTEST_MAIN(TestBoletoDrawing)
#include "tst_boletodrawing.moc"
