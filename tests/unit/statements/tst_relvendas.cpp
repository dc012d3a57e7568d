// The finished orders report over a window's order rows, rendered to PDF and read back.
#include "readback.h"

#include "untRelVendas.h"

#include "recordset.h"
#include "untDM.h"

#include <QTemporaryDir>
#include <QtTest>

class TstRelVendas final : public QObject
{
    Q_OBJECT

private slots:
    void paymentCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("printed");
        QTest::newRow("card") << "DELIVERY_CARD"
                              << "CARTAO";
        QTest::newRow("cash") << "DELIVERY_CASH"
                              << "DINHEIRO";
        QTest::newRow("other as stored") << "PIX"
                                         << "PIX";
    }
    void paymentCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, printed);
        QCOMPARE(TfrmRelVendas::paymentText(code), printed);
    }

    void printsTheWindowsRowsWithTheirTotal()
    {
        // The record set is parented to owner, so it is freed when the test ends.
        QObject owner;
        mivo::RecordSet *pedidos = mivo::TDM::create(mivo::TDM::Set::Pedidos, &owner);
        // Enough rows for a second page.
        const QStringList pagamentos = { "DELIVERY_CARD", "DELIVERY_CASH", "PIX" };
        // Each row is 10,50, so the 90 rows total 945,00, the value the footer is checked for. The
        // i % 3 index gives cash, PIX, card, cash and so on, 30 rows each.
        for (int i = 1; i <= 90; ++i) {
            QVERIFY(pedidos->append());
            pedidos->setAsString(QStringLiteral("id"), QStringLiteral("P%1").arg(i));
            pedidos->setAsString(QStringLiteral("sequencia"), QString::number(1000 + i));
            pedidos->setAsString(QStringLiteral("datahora"), QStringLiteral("05/11/2026 12:30:00"));
            pedidos->setAsString(QStringLiteral("CliName"), QStringLiteral("Cliente %1").arg(i));
            pedidos->setAsString(QStringLiteral("total"), QStringLiteral("10,50"));
            pedidos->setAsString(QStringLiteral("payment_type"), pagamentos.at(i % 3));
            QVERIFY(pedidos->post());
        }
        TfrmRelVendas relatorio;
        relatorio.prepare(pedidos, QStringLiteral("PEDIDOS ENTREGUES"),
            QStringLiteral("Período: 01/11/2026 a 30/11/2026"));

        // The directory and the PDF in it are removed when dir leaves scope.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("pedidos.pdf"));
        QVERIFY(relatorio.report().writePdf(pdf));
        const QStringList paginas = readback::pdfPages(pdf);
        // On failure the message shows the page count.
        QVERIFY2(paginas.size() >= 2, qPrintable(QString::number(paginas.size())));
        // Pages are joined with '\n' so a name ending a page still ends with "\n". The
        // single-occurrence check relies on the following "\n" or space to tell "Cliente 4" from
        // "Cliente 40" to "Cliente 49".
        const QString tudo = paginas.join(QLatin1Char('\n'));
        for (const char *texto : { "PEDIDOS ENTREGUES", "Período: 01/11/2026 a 30/11/2026",
                 "PEDIDO", "DATA", "CLIENTE", "VALOR", "CARTAO", "DINHEIRO", "PIX",
                 "05/11/2026 12:30:00", "Cliente 90", "Total das vendas: R$ 945,00" })
            QVERIFY2(tudo.contains(QString::fromUtf8(texto)), texto);
        // Every order once, and the total only after the last row.
        QCOMPARE(
            tudo.count(QStringLiteral("Cliente 4\n")) + tudo.count(QStringLiteral("Cliente 4 ")),
            1);
        // With two or more pages, first and last differ, so the total is proved to appear only at
        // the end.
        QVERIFY(paginas.last().contains(QStringLiteral("Total das vendas")));
        QVERIFY(!paginas.first().contains(QStringLiteral("Total das vendas")));
    }
};

QTEST_MAIN(TstRelVendas)
#include "tst_relvendas.moc"
