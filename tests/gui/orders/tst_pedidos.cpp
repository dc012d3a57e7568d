// The order windows' pieces that need no server: the receipt text, the status colours, the
// new-order alert's life cycle, the open/closed switch and the closing date text.

#include "neworderalert.h"
#include "orderstatuscolours.h"
#include "toggleswitch.h"
#include "untDetalhes.h"
#include "untFechaRestaurantes.h"

#include "scriptedprompts.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TstPedidos final : public QObject
{
    Q_OBJECT

private slots:
    void textoRecibo_data();
    void textoRecibo();
    void coresDoStatus_data();
    void coresDoStatus();
    void alertaTocaEnquantoHaPedidoEsperando();
    void alertaSemSomAindaPisca();
    void visorDoRecibo();
    void interruptorViraAntesDeAvisar();
    void textoDaDataDeFechamento_data();
    void textoDaDataDeFechamento();
};

// Only the two-character pair backslash then n becomes a line break, and CR LF collapses to one
// LF; other backslash sequences stay as typed. In the "backslash before the pair" row the input is
// a, \, \, n, b, and the expected output is a, \, line break, b: the last backslash and the n
// still form a pair, and the first backslash is kept.
void TstPedidos::textoRecibo_data()
{
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("backslash-n pairs")
        << QStringLiteral("Pizza\\nRefri") << QStringLiteral("Pizza\nRefri");
    QTest::newRow("real line breaks")
        << QStringLiteral("Pizza\nRefri") << QStringLiteral("Pizza\nRefri");
    QTest::newRow("CR LF") << QStringLiteral("Pizza\r\nRefri") << QStringLiteral("Pizza\nRefri");
    QTest::newRow("other escapes stay")
        << QStringLiteral("C:\\temp \\t \\N") << QStringLiteral("C:\\temp \\t \\N");
    QTest::newRow("backslash before the pair")
        << QStringLiteral("a\\\\nb") << QStringLiteral("a\\\nb");
    QTest::newRow("pair at both ends")
        << QStringLiteral("\\nmeio\\n") << QStringLiteral("\nmeio\n");
    // A null string must come back empty; QString equality treats null and empty as equal.
    QTest::newRow("empty") << QString() << QString();
}

void TstPedidos::textoRecibo()
{
    QFETCH(QString, bruto);
    QFETCH(QString, mostrado);
    QCOMPARE(TextoRecibo(bruto), mostrado);
}

// Only the waiting, accepted and in-delivery statuses get a colour. Finished statuses, unknown
// names and lowercase spellings get an invalid QColor, because the lookup is case-sensitive.
void TstPedidos::coresDoStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("cor");
    QTest::newRow("waiting") << QStringLiteral("WAITING_ACCEPT") << QColor(252, 187, 177);
    QTest::newRow("accepted") << QStringLiteral("ACCEPTED") << QColor(132, 141, 255);
    QTest::newRow("in delivery") << QStringLiteral("IN_DELIVERY") << QColor(157, 255, 157);
    QTest::newRow("delivered") << QStringLiteral("DELIVERED") << QColor();
    QTest::newRow("rejected") << QStringLiteral("REJECTED") << QColor();
    QTest::newRow("returned") << QStringLiteral("RETURNED") << QColor();
    QTest::newRow("unknown") << QStringLiteral("CANCELLED") << QColor();
    QTest::newRow("case matters") << QStringLiteral("accepted") << QColor();
}

void TstPedidos::coresDoStatus()
{
    QFETCH(QString, status);
    QFETCH(QColor, cor);
    QCOMPARE(corDoStatus(status), cor);
}

// ScriptedPrompts records any message the code under test would show, so the last check can prove
// none was raised.
void TstPedidos::alertaTocaEnquantoHaPedidoEsperando()
{
    mivo::test::ScriptedPrompts prompts;
    QFrame painel;
    NewOrderAlert alerta(&painel);
    // The spy counts emissions of rang independently of the alert's own rings() counter.
    QSignalSpy tocou(&alerta, &NewOrderAlert::rang);

    // A refresh with no waiting orders neither rings nor activates the alert.
    alerta.update(0, true);
    QVERIFY(!alerta.isActive());
    QCOMPARE(alerta.rings(), 0);

    // Each refresh that finds one rings again and keeps the panel flashing.
    alerta.update(1, true);
    // Each of the two refreshes with waiting orders counts as one ring and one chime, and emits
    // rang once.
    alerta.update(2, true);
    QVERIFY(alerta.isActive());
    QCOMPARE(alerta.rings(), 2);
    QCOMPARE(alerta.chimes(), 2);
    QCOMPARE(tocou.count(), 2);
    // The flashing toggles the panel's dynamic "alerta" property. The test waits up to 2 s for it
    // to flip, then up to 2 s more for it to flip back, which proves a repeating timer drives it.
    const bool aceso = painel.property("alerta").toBool();
    QTRY_COMPARE_WITH_TIMEOUT(painel.property("alerta").toBool(), !aceso, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(painel.property("alerta").toBool(), aceso, 2000);

    // The re-read after the operator's own action does not ring while orders still wait...
    alerta.update(1, false);
    QCOMPARE(alerta.rings(), 2);
    QVERIFY(alerta.isActive());
    // ...and a list without waiting orders stops the alert, the panel back to normal.
    alerta.update(0, false);
    QVERIFY(!alerta.isActive());
    QCOMPARE(painel.property("alerta").toBool(), false);
    // Waiting two flash intervals after stopping proves the flash timer no longer toggles the
    // property.
    QTest::qWait(2 * NewOrderAlert::FlashIntervalMs);
    QCOMPARE(painel.property("alerta").toBool(), false);
    QCOMPARE(tocou.count(), 2);
    // Whatever the machine's sound output, nothing reached the operator as a message.
    QVERIFY(prompts.messages.isEmpty());
}

void TstPedidos::alertaSemSomAindaPisca()
{
    QFrame painel;
    NewOrderAlert alerta(&painel);
    // With sound off, a ring still counts and lights the panel at once, but no chime is played.
    alerta.setSoundEnabled(false);
    alerta.update(3, true);
    QVERIFY(alerta.isActive());
    QCOMPARE(alerta.rings(), 1);
    QCOMPARE(alerta.chimes(), 0);
    QCOMPARE(painel.property("alerta").toBool(), true);
    alerta.setSoundEnabled(true);
    // After sound is switched back on, the next ringing refresh chimes once more.
    alerta.update(3, true);
    QCOMPARE(alerta.chimes(), 1);

    // The chime ships inside the program, as a PCM WAV file.
    QFile som(QStringLiteral(":/orders/sounds/novo_pedido.wav"));
    // A WAV header has "RIFF" at bytes 0–3, a size field at 4–7 that is not checked, and "WAVE" at
    // 8–11.
    QVERIFY(som.open(QIODevice::ReadOnly));
    const QByteArray cabecalho = som.read(12);
    QCOMPARE(cabecalho.left(4), QByteArray("RIFF"));
    QCOMPARE(cabecalho.mid(8, 4), QByteArray("WAVE"));
}

void TstPedidos::visorDoRecibo()
{
    TfrmDetalhes visor;
    QCOMPARE(visor.windowTitle(), QStringLiteral("Mivo - Detalhes do pedido"));
    QPlainTextEdit *memo = visor.Memo1();
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    // Equal minimum and maximum sizes mean the viewer cannot be resized.
    QCOMPARE(visor.minimumSize(), visor.maximumSize());
    auto *fechar = visor.findChild<QPushButton *>(QStringLiteral("btFechar"));
    QVERIFY(fechar);
    QCOMPARE(fechar->text(), QStringLiteral("&Fechar"));

    // Each showing replaces the text; Esc closes, as does "&Fechar".
    QTimer::singleShot(0, &visor, [&] { QTest::keyClick(&visor, Qt::Key_Escape); });
    visor.Mostrar(QStringLiteral("antigo"));
    QVERIFY(!visor.isVisible());
    QTimer::singleShot(0, &visor, [&] {
        QCOMPARE(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
        const QImage fundo = memo->viewport()->grab().toImage();
        // The pixel is sampled 4 px inside the bottom-right corner so the viewport frame does not
        // colour the sample.
        QCOMPARE(fundo.pixelColor(fundo.width() - 4, fundo.height() - 4), QColor(255, 255, 159));
        fechar->click();
    });
    visor.Mostrar(QStringLiteral("linha 1\nlinha 2"));
    QVERIFY(!visor.isVisible());
}

void TstPedidos::interruptorViraAntesDeAvisar()
{
    ToggleSwitch chave;
    chave.resize(chave.sizeHint());
    chave.show();
    QVERIFY(!chave.ligado());
    QList<bool> vistos;
    // The slot reads ligado() as clicked fires. Getting true after the first click proves the
    // state flips before the signal is sent.
    connect(&chave, &ToggleSwitch::clicked, &chave, [&] { vistos << chave.ligado(); });
    QTest::mouseClick(&chave, Qt::LeftButton);
    QTest::mouseClick(&chave, Qt::LeftButton);
    QCOMPARE(vistos, (QList<bool> { true, false }));
    // Set from code: no click.
    chave.setLigado(true);
    QCOMPARE(vistos.size(), 2);
    // The two positions are drawn differently.
    const QImage ligado = chave.grab().toImage();
    chave.setLigado(false);
    QVERIFY(chave.grab().toImage() != ligado);
}

void TstPedidos::textoDaDataDeFechamento_data()
{
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<QString>("texto");
    // TextoData writes year/month/day with slashes and no zero padding.
    QTest::newRow("no leading zeros") << QDate(2019, 5, 7) << QStringLiteral("2019/5/7");
    QTest::newRow("two digits") << QDate(2019, 12, 31) << QStringLiteral("2019/12/31");
}

void TstPedidos::textoDaDataDeFechamento()
{
    QFETCH(QDate, dia);
    QFETCH(QString, texto);
    QCOMPARE(TfrmFecharRestaurantes::TextoData(dia), texto);
}

QTEST_MAIN(TstPedidos)
#include "tst_pedidos.moc"
