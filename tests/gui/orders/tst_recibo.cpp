// The receipt on paper: its 48-column lines come back from the PDF as they stand on a roll
// and on A4, and the print preview speaks Portuguese with "Salvar PDF" beside the printer.

#include "program.h"
#include "readback.h"
#include "receiptprint.h"
#include "reportpreview.h"
#include "untDetalhes.h"

#include "programhost.h"
#include "scriptedprompts.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

namespace
{

// Pads the gap with spaces so the line is exactly kColumns wide. With kColumns at 48, "TOTAL" (5)
// plus "R$ 58,30" (8) gets 35 spaces.
QString columns(const QString &left, const QString &right)
{
    return left + QString(ReceiptPrintout::kColumns - left.size() - right.size(), QLatin1Char(' '))
        + right;
}

// The title is padded to 40 and then right-justified to 48, giving 8 leading spaces. Its trailing
// blanks are removed by rightTrimmed before comparing.
const QStringList Recibo {
    QStringLiteral("SABOR DO SERTÃO").leftJustified(40).rightJustified(48),
    columns(QStringLiteral("Pedido: 1234"), QStringLiteral("15/12/2026 12:30")),
    QString(48, QLatin1Char('-')),
    columns(QStringLiteral("2x Baião de dois"), QStringLiteral("R$ 51,80")),
    columns(QStringLiteral("1x Refrigerante lata 350ml"), QStringLiteral("R$ 6,50")),
    QString(48, QLatin1Char('-')),
    columns(QStringLiteral("TOTAL"), QStringLiteral("R$ 58,30")),
};

QString rightTrimmed(QString line)
{
    // Static, so the pattern is built once. It strips any run of whitespace at the end of the
    // line.
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    return line.remove(trailing);
}

QStringList rightTrimmed(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << rightTrimmed(line);
    return out;
}

// The page's lines without the indentation they all share and without trailing blanks.
QStringList layoutLines(const QString &page)
{
    QStringList lines = rightTrimmed(page.split(QLatin1Char('\n')));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    // 1000 only starts the minimum above any real line width. If every line is blank the value
    // stays there, and mid() leaves each line empty. The title's extra 8 spaces survive, because
    // the other lines set the shared indent.
    qsizetype indent = 1000;
    for (const QString &line : std::as_const(lines))
        if (!line.isEmpty())
            indent = qMin(indent, line.size() - line.trimmed().size());
    for (QString &line : lines)
        line = line.mid(indent);
    return lines;
}

} // namespace
class TstRecibo final : public QObject
{
    Q_OBJECT

private slots:
    // Qt's own dialog texts need the Portuguese translations; without them the preview checks
    // below cannot pass.
    void initTestCase() { QVERIFY2(mivo::loadQtTranslations(), "install qt6-translations-l10n"); }

    void pdfHoldsTheColumns_data()
    {
        QTest::addColumn<QPageSize>("page");
        QTest::addColumn<QMarginsF>("margins");
        QTest::newRow("A4") << QPageSize(QPageSize::A4) << QMarginsF(10, 10, 10, 10);
        QTest::newRow("80 mm roll")
            << QPageSize(QSizeF(80, 200), QPageSize::Millimeter) << QMarginsF(4, 4, 4, 4);
    }

    void pdfHoldsTheColumns()
    {
        QFETCH(QPageSize, page);
        QFETCH(QMarginsF, margins);
        // At 62 characters this line is 14 longer than the 48-column width, so it must wrap into a
        // 48-character line and a 14-character line. The trailing blank lines are later dropped by
        // layoutLines.
        const QString longLine
            = QStringLiteral("Obs: sem cebola, sem tomate, bem passado, entregar na portaria");
        const ReceiptPrintout receipt(
            Recibo.join(QLatin1Char('\n')) + QLatin1Char('\n') + longLine + QStringLiteral("\n\n"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("recibo.pdf"));
        QVERIFY(receipt.writePdf(pdf, page, margins));

        const QStringList pages = readback::pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        // A line longer than the receipt goes on in the next line: nothing is lost.
        QCOMPARE(layoutLines(pages.first()),
            rightTrimmed(Recibo + QStringList { longLine.left(48), longLine.mid(48) }));

        // Every column on the paper.
        const qreal right = page.size(QPageSize::Point).width() - margins.right() * 72 / 25.4;
        for (const readback::Word &word : readback::pdfWords(pdf).value(0))
            QVERIFY2(word.box.right() <= right + 0.5, qPrintable(word.text));
    }

    // Many lines go on over pages, none twice, none lost.
    void longReceiptTakesPages()
    {
        QStringList lines;
        // Every fifth line is a dash rule and the rest carry their own number. A line repeated or
        // dropped at a page break would change the joined result.
        for (int i = 1; i <= 150; ++i)
            lines << (i % 5 == 0
                    ? QString(48, QLatin1Char('-'))
                    : columns(QStringLiteral("Item %1").arg(i), QStringLiteral("R$ %1,00").arg(i)));
        const ReceiptPrintout receipt(lines.join(QLatin1Char('\n')));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("longo.pdf"));
        QVERIFY(receipt.writePdf(pdf));
        const QStringList pages = readback::pdfPages(pdf);
        QVERIFY(pages.size() >= 2);
        QStringList back;
        for (const QString &page : pages)
            back << layoutLines(page);
        // Each page's lines are stripped of their shared indent separately before being joined.
        // The result must match the input exactly, in order.
        QCOMPARE(back, lines);
    }

    // From the receipt viewer: the preview with Qt's buttons in Portuguese, and "Salvar PDF"
    // writing the receipt shown.
    void previewFromTheViewer()
    {
        mivo::test::ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("salvo.pdf"));
        // The queued path answers the save-file prompt that "Salvar PDF" opens.
        prompts.nextFiles.enqueue(pdf);
        TfrmDetalhes visor;
        auto *print = visor.findChild<QPushButton *>(QStringLiteral("printButton"));
        QVERIFY(print);
        QCOMPARE(print->text(), QStringLiteral("&Imprimir..."));

        QStringList texts;
        bool saved = false;
        // The preview is modal and blocks, so a 20 ms poll finds it from inside its event loop.
        // The poll stops once the preview is found, so it acts only once.
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, &visor, [&] {
            if (auto *preview = mivo::test::modalDialog<mivo::ReportPreview>()) {
                watcher.stop();
                for (QAction *action : preview->findChild<QToolBar *>()->actions())
                    texts << action->text();
                preview->savePdfAction()->trigger();
                // The file is checked right after trigger() returns, so the save must finish
                // synchronously.
                saved = QFileInfo::exists(pdf);
                preview->reject();
                // Closing the preview and then the viewer lets both nested loops end, so Mostrar
                // returns.
                visor.reject();
            }
        });
        watcher.start();
        // The click is queued so it runs after Mostrar has shown the viewer.
        QTimer::singleShot(0, print, &QPushButton::click);
        visor.Mostrar(Recibo.join(QLatin1Char('\n')));

        for (const char *text : { "Imprimir", "Configuração da página", "Próxima página",
                 "Página anterior", "Ajustar à largura", "Salvar PDF" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QVERIFY(saved);
        QVERIFY(prompts.messages.isEmpty());
        // The saved PDF's first page must hold exactly the receipt that was shown, line for line.
        QCOMPARE(layoutLines(readback::pdfPages(pdf).value(0)), rightTrimmed(Recibo));
    }
};

QTEST_MAIN(TstRecibo)
#include "tst_recibo.moc"
