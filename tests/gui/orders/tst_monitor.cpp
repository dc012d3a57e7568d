// The order monitor against the test stack: the list and its query, the restricted
// operator, the status actions, the automatic refresh and the pause, the new-order alert,
// receipts, copy and close, and the live demo feeder's orders.

#include "ambientepedidos.h"

#include "datagrid.h"
#include "neworderalert.h"
#include "untMonitor.h"

#include "recordset.h"
#include "scriptedprompts.h"
#include "session.h"
#include "settings.h"
#include "untAguarde.h"
#include "untDM.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using mivo::test::adminSql;
using pedidos::test::um;

namespace
{

// Drives the order monitor against the test database, which also holds the stack's demo orders in
// other cities. initTestCase adds a city, a restaurant and a customer under TSTORD- ids. Each test
// inserts its own orders with inserirPedido at times offset from m_agora, and cleanup closes the
// monitor and deletes those orders. Tests open the window with abrir, restricted to the test city
// or not, fire the refresh by hand through atualizar, and act through clicks and function keys on
// the grid. The list is read back from the open monitor's qrPedidos record set, statuses are read
// in the database through statusNoBanco, and operator messages are recorded in m_prompts.
const QString Cidade = QStringLiteral("TSTORD-CID");
const QString Restaurante = QStringLiteral("TSTORD-RES");
const QString Cliente = QStringLiteral("TSTORD-CLI");
const QString FoneCliente = QStringLiteral("88955554444");

// Names the three closed statuses the monitor's query leaves out, written for the orders alias o.
// It is used to build the expected list and to find demo orders.
const QString Abertos = QStringLiteral("o.status not in ('DELIVERED', 'REJECTED', 'RETURNED')");

// Makes an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
QString aspas(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QLatin1String("''"))
        + QLatin1Char('\'');
}

// Looks the monitor up in the main window's registry on every call, so it follows a reopened
// window. It returns null when no monitor is open.
mivo::RecordSet *lista()
{
    auto *monitor = frmPrincipal->janela<TfrmMonitor>();
    return monitor ? monitor->findChild<mivo::RecordSet *>(QStringLiteral("qrPedidos")) : nullptr;
}

// Returns the ids in the record set's row order.
QStringList idsDaLista()
{
    QStringList ids;
    const int campo = lista()->fieldIndex(QStringLiteral("id"));
    for (int linha = 0; linha < lista()->recordCount(); ++linha)
        ids << lista()->textAt(linha, campo);
    return ids;
}

} // namespace

class TstMonitor final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void listaOsAbertosDeTodasAsCidades();
    void operadorRestritoVeSoSuaCidadeSemAcoes();
    void coresDasLinhas();
    void acoes_data();
    void acoes();
    void atualizacaoAutomaticaEPausa();
    void atualizacaoMantemOPedidoEscolhido();
    void servicoForaDoAr();
    void pedidoNovoDeOutraSessaoDisparaOAlerta();
    void recibos();
    void listaVazia();
    void copiarEFechar();
    void pedidosDoAlimentadorAoVivo();

private:
    void abrir(bool restrito);
    void atualizar();
    void clicarLinha(int linha);
    void duploClique(int linha);
    int linhaDe(const QString &id) const;
    void inserirPedido(const QString &id, const QString &status, qint64 criado);
    void inserirRecibo(const QString &idPedido, const QString &texto48);
    QString statusNoBanco(const QString &id) const;
    void pressionar(int tecla);
    DataGrid *grade() const { return m_monitor->findChild<DataGrid *>(QStringLiteral("DBGrid1")); }
    template <class T> T *controle(const char *nome) const
    {
        return m_monitor->findChild<T *>(QString::fromLatin1(nome));
    }

    // A plain member, emptied in cleanup so each test starts with no recorded messages.
    mivo::test::ScriptedPrompts m_prompts;
    mivo::test::ProgramHost m_programa;
    // A QPointer turns null once the window is destroyed; cleanup and copiarEFechar wait on that.
    QPointer<TfrmMonitor> m_monitor;
    // Set once in initTestCase. Positive offsets such as m_agora + 500000 put a test order after
    // every other order in created_at order, while negative ones date it in the past.
    qint64 m_agora = 0;
};

void TstMonitor::initTestCase()
{
    QString erro;
    QVERIFY2(!mivo::test::stackValue(QStringLiteral("MIVO_DB_SOCKET")).isEmpty(),
        "needs the test stack");
    QVERIFY2(pedidos::test::montarPrograma(m_programa, &erro), qPrintable(erro));
    m_agora = QDateTime::currentSecsSinceEpoch();
    // A city of its own with one restaurant and one customer, so a restricted operator's
    // list holds only this test's orders.
    cleanupTestCase();
    adminSql(QStringLiteral(
        "insert into cities (id, name, cep, enabled) values ('TSTORD-CID', 'Cidade Teste "
        "Monitor', 63999000, 0);\n"
        "insert into restaurant (id, name, city_id, phone, enabled) values ('TSTORD-RES', "
        "'Teste Monitor', 'TSTORD-CID', '8833330000', 0);\n"
        "insert into user (id, name, phone, enabled) values ('TSTORD-CLI', 'Cliente "
        "Monitor', '88955554444', 1);\n"));
    // Confirms the restaurant row went in before any test depends on it.
    QCOMPARE(um(QStringLiteral("select count(*) from restaurant where id = 'TSTORD-RES'")),
        QStringLiteral("1"));
}

void TstMonitor::cleanup()
{
    if (m_monitor) {
        // The monitor is closed through its MDI sub-window. The wait ends when the QPointer turns
        // null, before the rows are deleted.
        if (QMdiSubWindow *sub = frmPrincipal->subjanela(m_monitor))
            sub->close();
        QTRY_VERIFY(m_monitor.isNull());
    }
    // Only orders and receipts are deleted; city, restaurant and customer stay until
    // cleanupTestCase.
    adminSql(QStringLiteral("delete from order_receipt where order_id like 'TSTORD-%';\n"
                            "delete from orders where id like 'TSTORD-%';\n"));
    mivo::session().setRestricted(false);
    mivo::session().setCity(QStringLiteral("NOCITY"), QString(), QString());
    m_prompts.clear();
}

void TstMonitor::cleanupTestCase()
{
    adminSql(QStringLiteral("delete from order_receipt where order_id like 'TSTORD-%';\n"
                            "delete from orders where id like 'TSTORD-%';\n"
                            "delete from user where id like 'TSTORD-%';\n"
                            "delete from restaurant where id like 'TSTORD-%';\n"
                            "delete from cities where id like 'TSTORD-%';\n"));
}

// ---- helpers

void TstMonitor::abrir(bool restrito)
{
    mivo::session().setRestricted(restrito);
    // A restricted operator gets the test city, whose only orders are the test's own. An
    // unrestricted one gets NOCITY, since his query has no city filter.
    mivo::session().setCity(restrito ? Cidade : QStringLiteral("NOCITY"), QString(), QString());
    m_monitor = frmPrincipal->abrirJanela<TfrmMonitor>();
    QVERIFY(m_monitor);
    // The first load runs from a short timer, once the window is painted.
    QTRY_VERIFY(!m_monitor->tmLoad()->isActive());
}

void TstMonitor::atualizar()
{
    // Also shows the timer still runs after pauses, actions and failures. The timeout is then
    // emitted at once instead of waiting out the 10 s interval.
    QVERIFY(m_monitor->tmRefresh()->isActive());
    QVERIFY(QMetaObject::invokeMethod(m_monitor->tmRefresh(), "timeout"));
}

int TstMonitor::linhaDe(const QString &id) const
{
    // Returns -1 when the order is not listed.
    return int(idsDaLista().indexOf(id));
}

void TstMonitor::clicarLinha(int linha)
{
    QVERIFY(linha >= 0);
    const QModelIndex indice = grade()->model()->index(linha, 0);
    // Scrolls first so visualRect lies inside the viewport and the click lands on the row.
    grade()->scrollTo(indice);
    QTest::mouseClick(
        grade()->viewport(), Qt::LeftButton, {}, grade()->visualRect(indice).center());
    // The record set's current row must follow the grid click.
    QCOMPARE(lista()->recNo(), linha);
}

void TstMonitor::duploClique(int linha)
{
    const QModelIndex indice = grade()->model()->index(linha, 0);
    grade()->scrollTo(indice);
    QTest::mouseDClick(
        grade()->viewport(), Qt::LeftButton, {}, grade()->visualRect(indice).center());
}

void TstMonitor::inserirPedido(const QString &id, const QString &status, qint64 criado)
{
    // Every test order gets the test restaurant and customer, 42.50 cash on delivery and
    // restaurant_seq 1; the id and status go through aspas.
    adminSql(QStringLiteral("insert into orders (id, restaurant_id, user_id, status, total, "
                            "payment_type, created_at, restaurant_seq) values (%1, %2, %3, "
                            "%4, 42.50, 'DELIVERY_CASH', %5, 1);")
                 .arg(aspas(id), aspas(Restaurante), aspas(Cliente), aspas(status))
                 .arg(criado));
}

void TstMonitor::inserirRecibo(const QString &idPedido, const QString &texto48)
{
    // The receipt id is the order id plus "-REC", and only the 48-column text is filled.
    adminSql(QStringLiteral("insert into order_receipt (id, order_id, columns32, columns48) "
                            "values (%1, %2, '', %3);")
                 .arg(aspas(idPedido + QStringLiteral("-REC")), aspas(idPedido), aspas(texto48)));
}

QString TstMonitor::statusNoBanco(const QString &id) const
{
    return um(QStringLiteral("select status from orders where id = ") + aspas(id));
}

void TstMonitor::pressionar(int tecla)
{
    // Sends the key to the grid, where the status shortcuts act.
    QTest::keyClick(grade(), Qt::Key(tecla));
}

// ---- tests

void TstMonitor::listaOsAbertosDeTodasAsCidades()
{
    // Dated two hours before m_agora.
    inserirPedido(QStringLiteral("TSTORD-A1"), QStringLiteral("IN_DELIVERY"), m_agora - 7200);
    abrir(false);
    QCOMPARE(m_monitor->windowTitle(), QStringLiteral("Mivo - Monitor de pedidos"));
    QCOMPARE(controle<QLabel>("lbTitulo")->text(), QStringLiteral("  : : Pedidos abertos"));
    QCOMPARE(controle<QCheckBox>("cbPausar")->text(), QStringLiteral("Pausar auto refresh [F9]"));
    QVERIFY(!controle<QCheckBox>("cbPausar")->isChecked());
    // This is the exact query composed for an unrestricted operator, with no city filter.
    QCOMPARE(m_monitor->TextoSQL(),
        QStringLiteral("select o.id, o.restaurant_id, o.status, o.total, o.payment_type, "
                       "o.created_at, r.name, r.phone, u.name as CliName, u.phone as "
                       "CliFone from orders o inner join restaurant r on o.restaurant_id = "
                       "r.id  inner join user u on o.user_id = u.id  where status <> "
                       "'DELIVERED'and  status <> 'REJECTED'and  status <> 'RETURNED' "
                       "order by created_at"));
    for (const char *nome : { "btAceitar", "btSaiu", "btEntregue", "btRecusar", "btFechar" })
        QVERIFY2(controle<QToolButton>(nome)->isVisible(), nome);

    // Every open order of every city, oldest first, the first one current.
    const QStringList esperados = adminSql(
        QStringLiteral("select o.id from orders o join restaurant r on o.restaurant_id = "
                       "r.id join user u on o.user_id = u.id where ")
        + Abertos + QStringLiteral(" order by o.created_at"));
    // Relies on the stack's demo orders being present.
    QVERIFY(esperados.size() > 3);
    QStringList vistos = idsDaLista();
    QStringList ordenados = esperados;
    // Orders with the same created_at may come back in either order. The ids are therefore
    // compared as sorted sets, and the time order is checked pair by pair below.
    std::sort(vistos.begin(), vistos.end());
    std::sort(ordenados.begin(), ordenados.end());
    QCOMPARE(vistos, ordenados);
    const int hora = lista()->fieldIndex(QStringLiteral("datahora"));
    for (int linha = 1; linha < lista()->recordCount(); ++linha)
        QVERIFY(lista()->numberAt(linha - 1, hora) <= lista()->numberAt(linha, hora));
    QCOMPARE(lista()->recNo(), 0);
    // The open orders must span at least two cities, which is what shows the list is not filtered
    // by city.
    QVERIFY(um(QStringLiteral("select count(distinct r.city_id) from orders o join "
                              "restaurant r on o.restaurant_id = r.id where ")
                + Abertos)
                .toInt()
        >= 2);

    // The grid: titles, fields and the widths that are set.
    const QList<std::tuple<QString, int>> colunas
        = { { QStringLiteral("Restaurante"), 177 }, { QStringLiteral("Fone Restaurante"), 0 },
              { QStringLiteral("Cliente"), 190 }, { QStringLiteral("Fone Cliente"), 0 },
              { QStringLiteral("Hora"), 0 }, { QStringLiteral("Status"), 0 },
              { QStringLiteral("Total"), 0 }, { QStringLiteral("Pagamento"), 0 } };
    QAbstractItemModel *modelo = grade()->model();
    QCOMPARE(modelo->columnCount(), colunas.size());
    for (int c = 0; c < colunas.size(); ++c) {
        QCOMPARE(modelo->headerData(c, Qt::Horizontal).toString(), std::get<0>(colunas[c]));
        // A width of 0 in the table means that column's width is not checked.
        if (std::get<1>(colunas[c]) > 0)
            QCOMPARE(grade()->columnWidth(c), std::get<1>(colunas[c]));
    }
    // The phone and status columns fit their texts, the statuses in the operator's words.
    const QFontMetrics medida(grade()->font());
    QVERIFY(grade()->columnWidth(3) > medida.horizontalAdvance(QStringLiteral("88999999999")));
    QVERIFY(
        grade()->columnWidth(5) > medida.horizontalAdvance(QStringLiteral("Aguardando aceite")));
    const int linha = linhaDe(QStringLiteral("TSTORD-A1"));
    QCOMPARE(modelo->index(linha, 0).data().toString(), QStringLiteral("Teste Monitor"));
    QCOMPARE(modelo->index(linha, 2).data().toString(), QStringLiteral("Cliente Monitor"));
    QCOMPARE(modelo->index(linha, 3).data().toString(), FoneCliente);
    // The grid shows the creation time 10800 s, three hours, behind UTC: an order made at 15:00
    // UTC shows as 12:00.
    QCOMPARE(modelo->index(linha, 4).data().toString(),
        QDateTime::fromSecsSinceEpoch(m_agora - 7200 - 10800, Qt::UTC)
            .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    QCOMPARE(modelo->index(linha, 5).data().toString(), QStringLiteral("IN_DELIVERY"));
    // 42.50 is shown with the currency prefix and a decimal comma.
    QCOMPARE(modelo->index(linha, 6).data().toString(), QStringLiteral("R$ 42,50"));
    QCOMPARE(modelo->index(linha, 7).data().toString(), QStringLiteral("DELIVERY_CASH"));
    QCOMPARE(grade()->palette().color(QPalette::Base), QColor(215, 230, 240));
}

void TstMonitor::operadorRestritoVeSoSuaCidadeSemAcoes()
{
    // TSTORD-R1 is older than TSTORD-R2 and so lists first; the delivered TSTORD-R3 is left out.
    inserirPedido(QStringLiteral("TSTORD-R2"), QStringLiteral("ACCEPTED"), m_agora - 2000);
    inserirPedido(QStringLiteral("TSTORD-R1"), QStringLiteral("WAITING_ACCEPT"), m_agora - 3000);
    inserirPedido(QStringLiteral("TSTORD-R3"), QStringLiteral("DELIVERED"), m_agora - 1000);
    abrir(true);
    // The restricted query ends with the test city's filter.
    QVERIFY(m_monitor->TextoSQL().endsWith(
        QStringLiteral("'RETURNED' and r.city_id = 'TSTORD-CID' order by created_at")));
    QCOMPARE(
        idsDaLista(), (QStringList { QStringLiteral("TSTORD-R1"), QStringLiteral("TSTORD-R2") }));
    for (const char *nome : { "btAceitar", "btSaiu", "btEntregue", "btRecusar" })
        QVERIFY2(!controle<QToolButton>(nome)->isVisible(), nome);
    QVERIFY(controle<QToolButton>("btFechar")->isVisible());

    // F5 to F8 do nothing, from the status each one needs.
    clicarLinha(0);
    pressionar(Qt::Key_F5);
    pressionar(Qt::Key_F8);
    clicarLinha(1);
    pressionar(Qt::Key_F6);
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-R1")), QStringLiteral("WAITING_ACCEPT"));
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-R2")), QStringLiteral("ACCEPTED"));
    QVERIFY(m_prompts.messages.isEmpty());
}

void TstMonitor::coresDasLinhas()
{
    // A partner's list of four orders, one of a status the program does not know.
    inserirPedido(QStringLiteral("TSTORD-K1"), QStringLiteral("WAITING_ACCEPT"), m_agora - 400);
    inserirPedido(QStringLiteral("TSTORD-K2"), QStringLiteral("ACCEPTED"), m_agora - 300);
    inserirPedido(QStringLiteral("TSTORD-K3"), QStringLiteral("IN_DELIVERY"), m_agora - 200);
    inserirPedido(QStringLiteral("TSTORD-K4"), QStringLiteral("ON_HOLD"), m_agora - 100);
    abrir(true);
    QCOMPARE(lista()->recordCount(), 4);
    clicarLinha(0); // the waiting order is the selected row
    const QImage tela = grade()->viewport()->grab().toImage();
    // Expected backgrounds in row order: waiting, accepted, in delivery, then the unknown status.
    // The last is the grid's base colour, also checked in listaOsAbertosDeTodasAsCidades.
    const QList<QColor> fundos = { QColor(252, 187, 177), QColor(132, 141, 255),
        QColor(157, 255, 157), QColor(215, 230, 240) };
    for (int linha = 0; linha < 4; ++linha) {
        const QRect celula = grade()->visualRect(grade()->model()->index(linha, 0));
        // The right end of the restaurant column holds no text.
        QCOMPARE(tela.pixelColor(celula.right() - 8, celula.center().y()), fundos[linha]);
        // The text is black, on the selected row too.
        int maisEscuro = 255;
        // Takes the darkest grey in the cell's first 80 pixels, two pixels in from top and bottom.
        // It must be below 60 for the text to count as black.
        for (int x = celula.left(); x < celula.left() + 80; ++x)
            for (int y = celula.top() + 2; y < celula.bottom() - 1; ++y)
                maisEscuro = qMin(maisEscuro, qGray(tela.pixel(x, y)));
        QVERIFY2(maisEscuro < 60, qPrintable(QString::number(maisEscuro)));
    }
}

void TstMonitor::acoes_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("depois");
    const QString espera = QStringLiteral("WAITING_ACCEPT");
    const QString aceito = QStringLiteral("ACCEPTED");
    const QString saiu = QStringLiteral("IN_DELIVERY");
    // Each row holds a key, the status before it and the status expected after it. A key moves an
    // order one step only from the status it needs; from any other status it changes nothing.
    QTest::newRow("F5 accepts a waiting order") << int(Qt::Key_F5) << espera << aceito;
    QTest::newRow("F5 on an accepted one") << int(Qt::Key_F5) << aceito << aceito;
    QTest::newRow("F6 sends an accepted one out") << int(Qt::Key_F6) << aceito << saiu;
    QTest::newRow("F6 on a waiting one") << int(Qt::Key_F6) << espera << espera;
    QTest::newRow("F7 delivers one out for delivery")
        << int(Qt::Key_F7) << saiu << QStringLiteral("DELIVERED");
    QTest::newRow("F7 on an accepted one") << int(Qt::Key_F7) << aceito << aceito;
    QTest::newRow("F8 rejects a waiting one")
        << int(Qt::Key_F8) << espera << QStringLiteral("REJECTED");
    QTest::newRow("F8 on an accepted one") << int(Qt::Key_F8) << aceito << aceito;
    QTest::newRow("F8 on one out for delivery") << int(Qt::Key_F8) << saiu << saiu;
}

void TstMonitor::acoes()
{
    QFETCH(int, tecla);
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    const QString id = QStringLiteral("TSTORD-AC");
    // Newer than every other order, so it is not the first row.
    inserirPedido(id, antes, m_agora + 500000);
    abrir(false);
    const int linha = linhaDe(id);
    QVERIFY(linha > 0);
    clicarLinha(linha);
    // Rings are counted before the key so the test can show the action itself does not ring.
    const int toques = m_monitor->alerta()->rings();
    // The wait window's text is blanked so that an "Ok" afterwards can only come from this key.
    frmAguarde->setTexto(QString());

    pressionar(tecla);

    QCOMPARE(statusNoBanco(id), depois);
    QVERIFY(m_prompts.messages.isEmpty());
    if (depois != antes) {
        // Stored with "Ok"; the list read again, the order still current while it is open.
        QCOMPARE(frmAguarde->texto(), QStringLiteral("Ok"));
        const bool continuaAberto
            = depois == QLatin1String("ACCEPTED") || depois == QLatin1String("IN_DELIVERY");
        QCOMPARE(linhaDe(id) >= 0, continuaAberto);
        if (continuaAberto) {
            QCOMPARE(lista()->asString(QStringLiteral("id")), id);
        } else {
            // It left the list: nothing is current, and the keys say so.
            pressionar(Qt::Key_F5);
            QCOMPARE(m_prompts.messages, QStringList { QStringLiteral("Selecione um pedido") });
            m_prompts.clear();
        }
        // The operator's own action does not ring the alert.
        QCOMPARE(m_monitor->alerta()->rings(), toques);
    } else {
        // Nothing stored, nothing shown, the list not read again.
        QCOMPARE(frmAguarde->texto(), QString());
        // The current row has not moved.
        QCOMPARE(lista()->recNo(), linha);
    }
    // The refresh timer keeps running after any action.
    QVERIFY(m_monitor->tmRefresh()->isActive());
}

void TstMonitor::atualizacaoMantemOPedidoEscolhido()
{
    // Several waiting orders; the operator picks the third. A refresh that brings a newer
    // order leaves the third current, so F5 accepts the third, not the newest.
    for (int i = 1; i <= 4; ++i)
        inserirPedido(QStringLiteral("TSTORD-K%1").arg(i), QStringLiteral("WAITING_ACCEPT"),
            m_agora + 700000 + i);
    abrir(false);
    // TSTORD-K3 is the third of the four by created_at.
    clicarLinha(linhaDe(QStringLiteral("TSTORD-K3")));
    // TSTORD-K5 is timed ten seconds after the base, which makes it the newest order.
    inserirPedido(QStringLiteral("TSTORD-K5"), QStringLiteral("WAITING_ACCEPT"), m_agora + 700010);
    atualizar();
    QVERIFY(linhaDe(QStringLiteral("TSTORD-K5")) >= 0);
    QCOMPARE(lista()->asString(QStringLiteral("id")), QStringLiteral("TSTORD-K3"));
    // The grid's current index follows the record set's current row.
    QCOMPARE(grade()->currentIndex().row(), linhaDe(QStringLiteral("TSTORD-K3")));
    pressionar(Qt::Key_F5);
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-K3")), QStringLiteral("ACCEPTED"));
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-K5")), QStringLiteral("WAITING_ACCEPT"));

    // Another session finishes the current order: at the next refresh nothing is current
    // and the status keys ask for a choice instead of acting on another order.
    adminSql(QStringLiteral("update orders set status = 'DELIVERED' where id = 'TSTORD-K3'"));
    atualizar();
    QCOMPARE(linhaDe(QStringLiteral("TSTORD-K3")), -1);
    m_prompts.clear();
    for (Qt::Key tecla : { Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8 })
        pressionar(tecla);
    // Four keys give four identical messages.
    QCOMPARE(m_prompts.messages, QStringList(4, QStringLiteral("Selecione um pedido")));
    for (int i : { 1, 2, 4, 5 })
        QCOMPARE(
            statusNoBanco(QStringLiteral("TSTORD-K%1").arg(i)), QStringLiteral("WAITING_ACCEPT"));
    // A pick makes it work again.
    clicarLinha(linhaDe(QStringLiteral("TSTORD-K4")));
    pressionar(Qt::Key_F5);
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-K4")), QStringLiteral("ACCEPTED"));
}

void TstMonitor::atualizacaoAutomaticaEPausa()
{
    abrir(false);
    // The refresh interval is 10 s.
    QCOMPARE(m_monitor->tmRefresh()->interval(), 10000);
    QVERIFY(m_monitor->tmRefresh()->isActive());
    auto *pausa = controle<QCheckBox>("cbPausar");

    // Another session adds an order: the next refresh lists it; the current order stays.
    const QString primeiro = lista()->asString(QStringLiteral("id"));
    inserirPedido(QStringLiteral("TSTORD-X"), QStringLiteral("WAITING_ACCEPT"), m_agora + 600000);
    atualizar();
    QVERIFY(linhaDe(QStringLiteral("TSTORD-X")) >= 0);
    QCOMPARE(lista()->asString(QStringLiteral("id")), primeiro);
    QVERIFY(m_monitor->tmRefresh()->isActive());
    // TSTORD-X is picked so the later steps can show it stays current across the pause and the
    // action.
    clicarLinha(linhaDe(QStringLiteral("TSTORD-X")));

    // F2 pauses: ticks read nothing.
    pressionar(Qt::Key_F2);
    QVERIFY(pausa->isChecked());
    inserirPedido(QStringLiteral("TSTORD-Y"), QStringLiteral("WAITING_ACCEPT"), m_agora + 600001);
    // A paused tick reads nothing: TSTORD-Y is missing and TSTORD-X is still current.
    atualizar();
    QCOMPARE(linhaDe(QStringLiteral("TSTORD-Y")), -1);
    QCOMPARE(lista()->asString(QStringLiteral("id")), QStringLiteral("TSTORD-X"));
    // F9, although the caption names it, has no binding.
    pressionar(Qt::Key_F9);
    QVERIFY(pausa->isChecked());
    // An action still reads the list again.
    pressionar(Qt::Key_F5);
    // The action stored its change and the list was read again even while paused, so TSTORD-Y
    // appears.
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-X")), QStringLiteral("ACCEPTED"));
    QVERIFY(linhaDe(QStringLiteral("TSTORD-Y")) >= 0);
    QCOMPARE(lista()->asString(QStringLiteral("id")), QStringLiteral("TSTORD-X"));
    // F2 toggles the pause back off.
    pressionar(Qt::Key_F2);
    QVERIFY(!pausa->isChecked());
}

void TstMonitor::servicoForaDoAr()
{
    inserirPedido(QStringLiteral("TSTORD-F1"), QStringLiteral("WAITING_ACCEPT"), m_agora + 700000);
    abrir(false);
    const QStringList antes = idsDaLista();
    // The scope guard restarts the connector if the test returns early.
    QVERIFY(mivo::test::stackCommand(QStringLiteral("stop-connector")));
    const auto religar
        = qScopeGuard([] { mivo::test::stackCommand(QStringLiteral("start-connector")); });

    // The automatic refresh fails quietly, keeps the list and keeps ticking.
    atualizar();
    QVERIFY(m_prompts.messages.isEmpty());
    QCOMPARE(idsDaLista(), antes);
    QVERIFY(m_monitor->tmRefresh()->isActive());

    // An operator's action reports the failed store and the failed re-read.
    clicarLinha(linhaDe(QStringLiteral("TSTORD-F1")));
    pressionar(Qt::Key_F5);
    // Two messages: one for the failed store and one for the failed re-read.
    QCOMPARE(m_prompts.messages.size(), 2);
    QVERIFY(m_monitor->tmRefresh()->isActive());

    QVERIFY(mivo::test::stackCommand(QStringLiteral("start-connector")));
    // After the restart the status is unchanged, so the failed store wrote nothing.
    QCOMPARE(statusNoBanco(QStringLiteral("TSTORD-F1")), QStringLiteral("WAITING_ACCEPT"));
    m_prompts.clear();
    atualizar();
    QVERIFY(m_prompts.messages.isEmpty());
    // The current order is TSTORD-F1 again after a successful refresh.
    QCOMPARE(lista()->asString(QStringLiteral("id")), QStringLiteral("TSTORD-F1"));
}

void TstMonitor::pedidoNovoDeOutraSessaoDisparaOAlerta()
{
    // Opens the same settings file directly to check what the sound checkbox writes.
    QSettings ini(mivo::settings().path(), QSettings::IniFormat);
    QVERIFY(mivo::settings().alertSound());
    // Restricted, so the list starts empty and the new order is the only one.
    abrir(true);
    NewOrderAlert *alerta = m_monitor->alerta();
    QSignalSpy tocou(alerta, &NewOrderAlert::rang);
    auto *painel = controle<QWidget>("Panel1");
    auto *som = controle<QCheckBox>("cbSom");
    QVERIFY(som->isChecked());
    QCOMPARE(lista()->recordCount(), 0);
    QVERIFY(!alerta->isActive());

    inserirPedido(QStringLiteral("TSTORD-N1"), QStringLiteral("WAITING_ACCEPT"), m_agora - 60);
    atualizar();
    QCOMPARE(idsDaLista(), QStringList { QStringLiteral("TSTORD-N1") });
    QCOMPARE(tocou.count(), 1);
    QCOMPARE(alerta->chimes(), 1);
    QVERIFY(alerta->isActive());
    QCOMPARE(painel->property("alerta").toBool(), true);
    // Panel1's "alerta" property alternates, turning false and then true again within 2 s each,
    // while the alert stays active.
    QTRY_COMPARE_WITH_TIMEOUT(painel->property("alerta").toBool(), false, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(painel->property("alerta").toBool(), true, 2000);

    // Still waiting: every refresh rings again. The sound can be turned off, and the
    // choice is kept in the settings file.
    som->click();
    QVERIFY(!mivo::settings().alertSound());
    // Calls sync so this QSettings reads what the program just wrote to the file.
    ini.sync();
    QCOMPARE(ini.value(QStringLiteral("monitor/alert_sound")).toString(), QStringLiteral("false"));
    atualizar();
    // With the sound off, rang is still emitted on each refresh but chimes stays at 1.
    QCOMPARE(tocou.count(), 2);
    QCOMPARE(alerta->chimes(), 1);
    som->click();
    QVERIFY(mivo::settings().alertSound());
    ini.sync();
    QCOMPARE(ini.value(QStringLiteral("monitor/alert_sound")).toString(), QStringLiteral("true"));

    // Accepted elsewhere: the next refresh finds none waiting and the alert stops.
    adminSql(QStringLiteral("update orders set status = 'ACCEPTED' where id = 'TSTORD-N1';"));
    atualizar();
    QVERIFY(!alerta->isActive());
    // No new ring once no order is waiting.
    QCOMPARE(tocou.count(), 2);
    QCOMPARE(painel->property("alerta").toBool(), false);
    // No sound output on a test machine: nothing played, nothing said.
    QVERIFY(m_prompts.messages.isEmpty());
}

void TstMonitor::recibos()
{
    inserirPedido(QStringLiteral("TSTORD-B1"), QStringLiteral("ACCEPTED"), m_agora - 500);
    inserirRecibo(QStringLiteral("TSTORD-B1"),
        QStringLiteral("MIVO DELIVERY\\n1x Pizza grande   45,00\\nNota: C:\\temp"));
    inserirPedido(QStringLiteral("TSTORD-B2"), QStringLiteral("ACCEPTED"), m_agora - 400);
    abrir(false);

    // A demo order: its stored receipt, line by line.
    const QString demo
        = um(QStringLiteral("select o.id from orders o join order_receipt t on t.order_id = o.id "
                            "join restaurant r on o.restaurant_id = r.id join user u on "
                            "o.user_id = u.id where o.id not like 'TSTORD-%' and ")
            + Abertos + QStringLiteral(" order by o.created_at limit 1"));
    QVERIFY(!demo.isEmpty());
    const QString guardado
        = um(QStringLiteral("select columns48 from order_receipt where order_id = ") + aspas(demo));
    bool fechou = false;
    const QString visto
        = pedidos::test::textoDoRecibo([&] { duploClique(linhaDe(demo)); }, &fechou);
    // The viewer shows what TextoRecibo makes of the stored text.
    QCOMPARE(visto, TextoRecibo(guardado));
    QVERIFY(visto.count(QLatin1Char('\n')) >= 8);
    QVERIFY(fechou); // Esc closed the viewer

    // Backslash-n pairs become line breaks; any other backslash stays.
    QCOMPARE(
        pedidos::test::textoDoRecibo([&] { duploClique(linhaDe(QStringLiteral("TSTORD-B1"))); }),
        QStringLiteral("MIVO DELIVERY\n1x Pizza grande   45,00\nNota: C:\\temp"));
    // No receipt: an empty viewer, not the previous receipt.
    QCOMPARE(
        pedidos::test::textoDoRecibo([&] { duploClique(linhaDe(QStringLiteral("TSTORD-B2"))); }),
        QString());
    QVERIFY(m_prompts.messages.isEmpty());
}

void TstMonitor::listaVazia()
{
    // A partner's city without open orders: a double click shows an empty receipt and
    // "Copiar" copies an empty text, without a message.
    abrir(true);
    QCOMPARE(lista()->recordCount(), 0);
    QCOMPARE(pedidos::test::textoDoRecibo([&] {
        // Double-clicks the point (40,40) of the viewport, where no row lies in an empty list.
        QTest::mouseDClick(grade()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    }),
        QString());
    // The clipboard is seeded so that copying an empty text shows up as a change.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    controle<QAction>("Copiar1")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    // Closes the restricted monitor and resets the session before reopening unrestricted.
    cleanup();

    // A full operator's actions on an empty list store nothing.
    abrir(false);
    // Empties only the local record set; the database still holds demo orders, so a count of 0
    // afterwards shows the list was not read again.
    lista()->emptyDataSet();
    frmAguarde->setTexto(QString());
    for (int tecla : { Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8 })
        pressionar(tecla);
    QCOMPARE(frmAguarde->texto(), QString());
    QCOMPARE(lista()->recordCount(), 0); // not read again either
    QVERIFY(m_prompts.messages.isEmpty());
}

void TstMonitor::copiarEFechar()
{
    inserirPedido(QStringLiteral("TSTORD-C1"), QStringLiteral("ACCEPTED"), m_agora - 300);
    abrir(false);
    QCOMPARE(controle<QAction>("Copiar1")->text(), QStringLiteral("Copiar"));
    QVERIFY(controle<QAction>("N1")->isSeparator());
    QCOMPARE(controle<QAction>("Fechar1")->text(), QStringLiteral("Fechar"));

    clicarLinha(linhaDe(QStringLiteral("TSTORD-C1")));
    controle<QAction>("Copiar1")->trigger();
    // Copiar copies the current order's customer phone.
    QCOMPARE(QGuiApplication::clipboard()->text(), FoneCliente);

    // Each way of closing frees the window and its registry entry; the next opening is a
    // fresh window with a freshly composed query.
    const QList<std::function<void()>> fechamentos
        = { [&] { pressionar(Qt::Key_Escape); }, [&] { controle<QAction>("Fechar1")->trigger(); },
              [&] { controle<QToolButton>("btFechar")->click(); } };
    // The window alternates between unrestricted and restricted across the three closings, and
    // cleanup closes the last one opened.
    bool restrito = false;
    for (const auto &fechar : fechamentos) {
        QVERIFY(m_monitor);
        QCOMPARE(frmPrincipal->janela<TfrmMonitor>(), m_monitor.data());
        // The query carries the city filter only when the window was opened restricted.
        QCOMPARE(m_monitor->TextoSQL().contains(QStringLiteral("r.city_id")), restrito);
        fechar();
        QTRY_VERIFY(m_monitor.isNull());
        QCOMPARE(frmPrincipal->janela<TfrmMonitor>(), nullptr);
        restrito = !restrito;
        abrir(restrito);
    }
}

void TstMonitor::pedidosDoAlimentadorAoVivo()
{
    // The live demo's feeder, run once against the test stack's database.
    QProcess alimentador;
    // The script path comes from MIVO_SOURCE_DIR, and the script is given "once" and the stack's
    // env file.
    alimentador.start(
        qEnvironmentVariable("MIVO_SOURCE_DIR") + QStringLiteral("/scripts/live-orders.sh"),
        { QStringLiteral("once"), mivo::test::stackDir() + QStringLiteral("/env") });
    QVERIFY(alimentador.waitForFinished(30000));
    QCOMPARE(alimentador.exitCode(), 0);
    const QString id = QString::fromUtf8(alimentador.readAllStandardOutput()).trimmed();
    // The script prints the new order's id, which must be 36 characters long.
    QVERIFY2(id.size() == 36, qPrintable(id));
    // Deletes the order and its receipt even if a later check fails.
    const auto apagar = qScopeGuard([&] {
        adminSql(QStringLiteral("delete from order_receipt where order_id = %1;\n"
                                "delete from orders where id = %1;")
                     .arg(aspas(id)));
    });
    QCOMPARE(statusNoBanco(id), QStringLiteral("WAITING_ACCEPT"));
    // The order must have been created within 120 s of now.
    QVERIFY(
        qAbs(
            um(QStringLiteral("select created_at from orders where id = ") + aspas(id)).toLongLong()
            - QDateTime::currentSecsSinceEpoch())
        < 120);
    // Receipts for both printer widths, lines marked by backslash-n pairs.
    for (int largura : { 32, 48 }) {
        const QString texto = um(QStringLiteral("select columns%1 from order_receipt where "
                                                "order_id = ")
                                     .arg(largura)
            + aspas(id));
        // Line breaks are stored as backslash-n pairs, never as real newlines.
        QVERIFY(!texto.contains(QLatin1Char('\n')));
        const QStringList linhas = texto.split(QStringLiteral("\\n"));
        // Each receipt must have at least 15 lines, none wider than its printer width.
        QVERIFY(linhas.size() >= 15);
        for (const QString &linha : linhas)
            QVERIFY2(linha.size() <= largura, qPrintable(linha));
    }

    // Opens unrestricted, so the new order is listed whatever city it was made in.
    abrir(false);
    const int linha = linhaDe(id);
    QVERIFY(linha >= 0);
    const QString visto = pedidos::test::textoDoRecibo([&] { duploClique(linha); });
    QVERIFY(visto.contains(QStringLiteral("MIVO DELIVERY")));
    QVERIFY(visto.contains(QStringLiteral("\nPedido: ")));
    QVERIFY(visto.contains(QStringLiteral("Número da sorte: ")));
    // At least 14 breaks, matching the 15 or more stored lines.
    QVERIFY(visto.count(QLatin1Char('\n')) >= 14);
}

QTEST_MAIN(TstMonitor)
#include "tst_monitor.moc"
