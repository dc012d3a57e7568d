// Fetch and store through the real connector and database of the test stack.
#include "allrecordsets.h"
#include "helpers.h"
#include "scriptedprompts.h"
#include "settings.h"
#include "teststack.h"
#include "untConecta.h"
#include "untDM.h"

#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace mivo;
using mivo::test::stackCommand;
using mivo::test::stackDir;

namespace
{

// Answers every request with the same raw HTTP response: for what the real connector
// never sends (an empty body).
class FixedAnswerServer final : public QThread
{
public:
    // response is sent verbatim, whatever the request was.
    explicit FixedAnswerServer(QByteArray response)
        : m_response(std::move(response))
    {
    }
    // The accept loop checks for interruption every 50 ms, so wait() returns once the connection
    // in hand, if any, is done.
    ~FixedAnswerServer() override
    {
        requestInterruption();
        wait();
    }
    // Blocks on m_ready until run() is listening, so m_port is set before it is returned;
    // QTcpServer reports 0 when listening failed.
    quint16 start()
    {
        QThread::start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        // Created inside run(), so the server and its sockets belong to this thread.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket *s = server.nextPendingConnection();
            QByteArray request;
            // Reads until the header block ends or the client is silent for 2 s.
            while (!request.contains("\r\n\r\n") && s->waitForReadyRead(2000))
                request += s->readAll();
            const QRegularExpression length(QStringLiteral("Content-Length: *(\\d+)"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m = length.match(QString::fromLatin1(request));
            // End of the request: for example, headers ending at index 100 with Content-Length: 12
            // give 100 + 4 + 12 = 116 bytes.
            const qsizetype expected
                = request.indexOf("\r\n\r\n") + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
            // The whole body is read before answering, so the reply never arrives while the client
            // is still sending.
            while (request.size() < expected && s->waitForReadyRead(2000))
                request += s->readAll();
            s->write(m_response);
            s->waitForBytesWritten(2000);
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(2000);
            // Each connection is deleted here, so none are left behind while the loop keeps
            // accepting.
            delete s;
        }
    }

private:
    QByteArray m_response;
    // Released once by run() after listen, acquired once by start(): the handshake that publishes
    // m_port.
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// Alphabetical form: without accents and case.
QString folded(const QString &s)
{
    // NFD splits "É" into "E" plus a combining accent, which is Mark_NonSpacing and dropped, and
    // the rest is lowercased, so "Água" folds to "agua".
    QString out;
    for (QChar c : s.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    }
    return out;
}

} // namespace

// Drives the real TDM and TfrmConecta against the stack's connector. ScriptedPrompts catches every
// box the data module shows, and m_shown catches the confirmations. Slots that need a known prior
// state fill qrCities first and check that a failure left it as it was.
class TestConnectorClient final : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScriptedPrompts> m_prompts;
    // Given to TDM as its owner; cleanupTestCase resets m_dm before this.
    std::unique_ptr<TfrmConecta> m_conecta;
    std::unique_ptr<TDM> m_dm;
    test::AllRecordSets m_sets;
    QStringList m_shown; // mostrarAguarde's messages
    // Rows this run stores start with this prefix, so the like pattern in cleanupTestCase removes
    // them.
    const QString m_cityId = QStringLiteral("TEST-DATA-CLIENT-") + NovoID().left(8);

    // Fills qrCities with one known row, to see that failures leave it alone.
    void prefill()
    {
        // A select of literals, so the known row does not depend on the demo data.
        QVERIFY(m_dm->BuscarDados(QString(), m_sets.qrCities,
            QStringLiteral("select 'Antes' as name, 1 as cep, 'KEEP' as id")));
        QCOMPARE(m_sets.qrCities->recordCount(), 1);
        // Whatever the prefill itself showed must not count toward the slot's own checks.
        m_prompts->clear();
    }
    void expectUntouched()
    {
        // A failed fetch must leave the earlier row in place, not an empty or partial set.
        QCOMPARE(m_sets.qrCities->recordCount(), 1);
        QCOMPARE(m_sets.qrCities->asString(QStringLiteral("id")), QStringLiteral("KEEP"));
    }

    // Runs `calls` with the connector setting pointed at a server that always sends
    // `response`, then puts the stack's address back.
    template <class Calls> void againstFixedAnswer(const QByteArray &response, Calls calls)
    {
        // server is declared first, so it is destroyed, and its thread stopped, only after the
        // settings have been put back.
        FixedAnswerServer server(response);
        const quint16 port = server.start();
        prefill();
        // Only the address changes; the real token is kept, so the fixed server sees the same
        // request the connector would.
        const QString url = settings().connectorUrl(), token = settings().token();
        settings().setConnector(QStringLiteral("http://127.0.0.1:%1").arg(port), token);
        calls();
        settings().setConnector(url, token);
    }

private slots:
    // Settings come from MIVO_CONFIG, and the global DM points at this data module for code that
    // reaches it through DM.
    void initTestCase()
    {
        QVERIFY2(!stackDir().isEmpty(), "MIVO_TEST_STACK is not set");
        QString error;
        QVERIFY2(settings().load(qEnvironmentVariable("MIVO_CONFIG"), &error), qPrintable(error));
        m_conecta = std::make_unique<TfrmConecta>();
        m_dm = std::make_unique<TDM>(m_conecta.get());
        DM = m_dm.get();
        // Confirmations are collected here instead of being shown.
        m_dm->mostrarAguarde = [this](const QString &m) { m_shown << m; };
    }

    void init()
    {
        // A fresh ScriptedPrompts per slot, so messages and details hold only that slot's boxes.
        m_prompts = std::make_unique<test::ScriptedPrompts>();
        m_shown.clear();
    }

    void cleanup() { m_prompts.reset(); }

    void cleanupTestCase()
    {
        // m_dm is null when initTestCase stopped early; otherwise this removes the rows stored
        // under m_cityId's prefix.
        if (m_dm)
            m_dm->GravarDados(
                QString(), QStringLiteral("delete from cities where id like 'TEST-DATA-CLIENT-%'"));
        m_dm.reset();
        m_conecta.reset();
    }

    void everyRecordSetFetches_data()
    {
        QTest::addColumn<QString>("recordSet");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("filled"); // fields with a value in some row

        // Shared by qrPedidos and qrHistorico.
        const QString orders = QStringLiteral(
            "select o.restaurant_id, o.status, o.total, o.payment_type, r.name, r.phone, "
            "o.created_at, o.id, u.name as CliName, u.phone as CliFone, "
            "o.restaurant_seq as sequencia from orders o "
            "join restaurant r on r.id = o.restaurant_id join user u on u.id = o.user_id "
            "order by o.created_at desc limit 200");
        // Shared by qrTotal and qrComissao.
        const QString totals = QStringLiteral(
            "select sum(total) as Total, sum(promocode_price) as Cupons, "
            "sum(case when payment_type = 'DELIVERY_CASH' then total else 0 end) as DINHEIRO, "
            "sum(case when payment_type = 'DELIVERY_CARD' then total else 0 end) as CARTAO "
            "from orders");
        QTest::newRow("qrRestaurant") << "qrRestaurant"
                                      << "select * from restaurant"
                                      << "id,name,address,cep,city_id,delivery_fee,enabled,closed";
        QTest::newRow("qrTimeWindow") << "qrTimeWindow"
                                      << "select * from time_window"
                                      << "id,restaurant_id,mon_open,mon_close,sun_close";
        QTest::newRow("qrCities") << "qrCities"
                                  << "select * from cities"
                                  << "name,cep,id";
        QTest::newRow("qrCategories") << "qrCategories"
                                      << "select * from categories"
                                      << "id,name,restaurant_id,order_index";
        QTest::newRow("qrPesOwner")
            << "qrPesOwner"
            << "select name, phone, email, password, active, device_token, id from owner"
            << "name,email,password,active,id";
        QTest::newRow("qrPesRestaurante")
            << "qrPesRestaurante"
            << "select name, address, phone, cep, image, city_id, delivery_fee, description, "
               "enabled, owner_id, id, delivery_credit_card, online_payment from restaurant "
               "order by name"
            << "name,address,cep,city_id,delivery_fee,id";
        QTest::newRow("qrPesCategorias")
            << "qrPesCategorias"
            << "select name, restaurant_id, order_index, id from categories"
            << "name,restaurant_id,id";
        QTest::newRow("qrPesProdutos")
            << "qrPesProdutos"
            << "select name, description, price, price_start, img, category_id, enabled, code, "
               "promocao, promocao_price, restaurant_id, id from products "
               "where deleted_at is null"
            << "name,price,category_id,enabled,restaurant_id,id";
        QTest::newRow("qrVariacoes") << "qrVariacoes"
                                     << "select * from variation"
                                     << "id,product_id,name,order_index,min,max,greater";
        QTest::newRow("qrPesVariacoes") << "qrPesVariacoes"
                                        << "select * from variation"
                                        << "id,name";
        QTest::newRow("qrVariationItem") << "qrVariationItem"
                                         << "select * from variation_item"
                                         << "id,variation_id,name,price,free,enabled";
        QTest::newRow("qrPesVariationItem") << "qrPesVariationItem"
                                            << "select * from variation_item"
                                            << "id,name,price";
        // datahora is not a selected column; as ordersGetLocalTime shows, the record set fills it
        // from created_at.
        QTest::newRow("qrPedidos") << "qrPedidos" << orders
                                   << "restaurant_id,status,total,payment_type,name,datahora,id,"
                                      "CliName,sequencia";
        QTest::newRow("qrHistorico") << "qrHistorico" << orders << "datahora,total,CliName";
        QTest::newRow("qrPesBairros") << "qrPesBairros"
                                      << "select name, city_id, id from neighborhoods order by name"
                                      << "name,city_id,id";
        QTest::newRow("qrPesOwners") << "qrPesOwners"
                                     << "select * from owner"
                                     << "name,email,active,type,id,restaurant_id";
        QTest::newRow("qrPespartners")
            << "qrPespartners"
            << "select name, email, phone, city_id, password, id from partners"
            << "name,city_id,password,id";
        QTest::newRow("qrTxt") << "qrTxt"
                               << "select id as ID, order_id as ORDEM_ID, columns32 as TX32, "
                                  "columns48 as TX48 from order_receipt limit 50"
                               << "ID,ORDEM_ID,TX32,TX48";
        QTest::newRow("qrBairrosX")
            << "qrBairrosX"
            << "select rn.id, rn.neighborhood_id, n.name, rn.restaurant_id, rn.delivery_fee, "
               "rn.delivery_fee2_from, rn.delivery_fee2 from restaurant_neighborhoods rn "
               "join neighborhoods n on n.id = rn.neighborhood_id"
            << "id,neighborhood_id,name,restaurant_id,delivery_fee";
        QTest::newRow("qrExtrato")
            << "qrExtrato"
            << "select from_unixtime(created_at - 10800, '%d/%m/%Y') as Data, count(*) as qnt, "
               "sum(total) as Total, sum(promocode_price) as Cupons, "
               "sum(case when payment_type = 'DELIVERY_CASH' then total else 0 end) as DINHEIRO, "
               "sum(case when payment_type = 'DELIVERY_CARD' then total else 0 end) as CARTAO "
               "from orders group by 1"
            << "Data,qnt,Total,Cupons,DINHEIRO,CARTAO";
        QTest::newRow("qrTotal") << "qrTotal" << totals << "Total,Cupons,DINHEIRO,CARTAO";
        QTest::newRow("qrComissao") << "qrComissao" << totals << "Total";
        QTest::newRow("qrTComissao") << "qrTComissao"
                                     << "select round(sum(total) * 0.1, 2) as Total from orders"
                                     << "Total";
        QTest::newRow("qrSorteio")
            << "qrSorteio"
            << "select u.name as nome, u.phone as fone, o.id as pedido, r.name as restaurante, "
               "from_unixtime(o.created_at - 10800, '%d/%m/%Y') as data, o.neighborhood as bairro, "
               "c.name as cidade, o.id as idpedido from orders o "
               "join user u on u.id = o.user_id join restaurant r on r.id = o.restaurant_id "
               "join cities c on c.id = r.city_id where o.luck_number is not null limit 20"
            << "nome,pedido,restaurante,data,cidade,idpedido";
    }

    // Finds each record set by object name, checks that the set list knows it, fetches, and asks
    // every listed field to hold a value in at least one row.
    void everyRecordSetFetches()
    {
        QFETCH(QString, recordSet);
        QFETCH(QString, sql);
        QFETCH(QString, filled);
        RecordSet *rs = m_sets.owner.findChild<RecordSet *>(recordSet);
        QVERIFY(rs);
        QVERIFY(m_sets.recordSets().contains(rs));
        QVERIFY2(m_dm->BuscarDados(QString(), rs, sql), qPrintable(m_prompts->lastMessage()));
        QCOMPARE(m_prompts->messages, QStringList());
        QVERIFY2(rs->recordCount() > 0, "the demo data has rows for it");
        // A fetch leaves the cursor on the first row.
        QCOMPARE(rs->recNo(), 0);
        for (const QString &name : filled.split(QLatin1Char(','))) {
            const int f = rs->fieldIndex(name);
            QVERIFY2(f >= 0, qPrintable(name));
            bool some = false;
            // Stops at the first non-null row.
            for (int row = 0; row < rs->recordCount() && !some; ++row)
                some = !rs->isNullAt(row, f);
            QVERIFY2(some, qPrintable(recordSet + QLatin1Char('.') + name + " stayed empty"));
        }
        // the orders of the data module hold on real answers too
        if (rs == m_sets.qrExtrato || rs == m_sets.qrVariationItem) {
            // Neither statement has an order by, so the order checked here comes from the record
            // set: qrExtrato by Data strictly rising, qrVariationItem by name compared folded.
            const int f = rs->fieldIndex(
                rs == m_sets.qrExtrato ? QStringLiteral("Data") : QStringLiteral("name"));
            for (int row = 1; row < rs->recordCount(); ++row) {
                if (rs == m_sets.qrExtrato)
                    QVERIFY(rs->numberAt(row - 1, f) < rs->numberAt(row, f));
                else
                    QVERIFY(folded(rs->textAt(row - 1, f)) <= folded(rs->textAt(row, f)));
            }
        }
    }

    // The row names the field DATAHORA, the data table above datahora, so the lookup must find it
    // either way.
    void ordersGetLocalTime()
    {
        // created_at of the worked example: 31/12/2019 23:59:59 local time
        QVERIFY(m_dm->BuscarDados(QString(), m_sets.qrPedidos,
            QStringLiteral("select 'X' as id, 1577847599 as created_at, "
                           "12.5 as total, 'Jos\u00e9' as CliName")));
        QCOMPARE(m_sets.qrPedidos->asString(QStringLiteral("DATAHORA")),
            QStringLiteral("31/12/2019 23:59:59"));
        QCOMPARE(m_sets.qrPedidos->asFloat(QStringLiteral("total")), 12.5);
        // The SQL escape arrives as the accented character.
        QCOMPARE(m_sets.qrPedidos->asString(QStringLiteral("CliName")), QStringLiteral("José"));
    }

    // A record set of its own with four fields shows that a million-row answer fits into one.
    void millionRows()
    {
        RecordSet customers(QStringLiteral("qrCustomers"),
            { { QStringLiteral("name"), FieldKind::Text, 255 },
                { QStringLiteral("phone"), FieldKind::Text, 45 },
                { QStringLiteral("enabled"), FieldKind::Integer },
                { QStringLiteral("id"), FieldKind::Text, 255, true } });
        QVERIFY2(m_dm->BuscarDados(QString(), &customers,
                     QStringLiteral("select concat('João ', seq) as name, "
                                    "concat('(11) 9', lpad(seq, 8, '0')) as phone, "
                                    "seq mod 2 as enabled, lpad(seq, 36, 'F') as id "
                                    "from seq_1_to_1000000")),
            qPrintable(m_prompts->lastMessage()));
        // seq_1_to_1000000 needs no table.
        QCOMPARE(customers.recordCount(), 1000000);
        QVERIFY(customers.setRecNo(999999));
        // The last row is seq 1000000: its name is "João 1000000"; lpad(1000000, 8, '0') gives
        // "01000000", so the phone is "(11) 901000000"; 1000000 mod 2 gives enabled 0.
        QCOMPARE(customers.asString(QStringLiteral("name")), QStringLiteral("João 1000000"));
        QCOMPARE(customers.asString(QStringLiteral("phone")), QStringLiteral("(11) 901000000"));
        QCOMPARE(customers.asInteger(QStringLiteral("enabled")), 0);
    }

    void storeAndReadBackKeepsEveryCharacter()
    {
        // Quotes, separators, the "},{" that splits rows, a backslash, accents, the euro sign and
        // a character outside Windows-1252 all go through one insert.
        const QString name = QStringLiteral("Sé d'Água, \"Centro\" | #1 {a} [b] },{ \\ ã € 中");
        const QString id = m_cityId + QStringLiteral("-RT");
        // The confirmation "  Ok  " is shown trimmed, as the next check shows.
        QVERIFY2(m_dm->GravarDados(QStringLiteral("  Ok  "),
                     QStringLiteral("insert into cities (id, name, cep, enabled) "
                                    "values (%1, %2, 12345678, 0)")
                         .arg(QuotedSQL(id), QuotedSQL(name))),
            qPrintable(m_prompts->lastMessage()));
        QCOMPARE(m_shown, QStringList(QStringLiteral("Ok")));
        QVERIFY(m_dm->BuscarDados(QString(), m_sets.qrCities,
            QStringLiteral("select name, cep, id from cities where id = %1").arg(QuotedSQL(id))));
        QCOMPARE(m_sets.qrCities->recordCount(), 1);
        // the body goes in Windows-1252: a character outside it arrives as '?'
        QString expected = name;
        // Only that character changes; the euro sign and the accents survive the round trip.
        expected.replace(QStringLiteral("中"), QStringLiteral("?"));
        QCOMPARE(m_sets.qrCities->asString(QStringLiteral("name")), expected);
        QCOMPARE(m_sets.qrCities->asString(QStringLiteral("cep")), QStringLiteral("12345678"));
        // an empty confirmation shows nothing
        QVERIFY(m_dm->GravarDados(QStringLiteral("  "),
            QStringLiteral("delete from cities where id = %1").arg(QuotedSQL(id))));
        // Still one: the blank confirmation added nothing.
        QCOMPARE(m_shown.size(), 1);
    }

    void emptyAnswer()
    {
        // A fetch that finds nothing empties the set; this differs from a failure, which keeps the
        // prefilled row.
        prefill();
        QVERIFY(m_dm->BuscarDados(
            QString(), m_sets.qrCities, QStringLiteral("select * from cities where id = 'none'")));
        QCOMPARE(m_sets.qrCities->recordCount(), 0);
        // A store that touches no row still succeeds and shows its confirmation.
        QVERIFY(m_dm->GravarDados(QStringLiteral("Gravado"),
            QStringLiteral("update cities set name = name where id = 'none'")));
        QCOMPARE(m_shown, QStringList(QStringLiteral("Gravado")));
        QCOMPARE(m_prompts->messages, QStringList());
    }

    // Failed fetches and stores each show one box, leave qrCities as it was and show no
    // confirmation.
    void failedStatement()
    {
        prefill();
        QVERIFY(!m_dm->BuscarDados(
            QString(), m_sets.qrCities, QStringLiteral("select * from no_such_table")));
        // A sentence for the operator; the server's answer in the box's details.
        QCOMPARE(m_prompts->messages,
            QStringList {
                QStringLiteral("O banco de dados não reconheceu o comando desta tela.") });
        QCOMPARE(m_prompts->details.size(), 1);
        QVERIFY2(m_prompts->details.last().contains(QLatin1String("\"desktopStatus\":\"ERROR\"")),
            qPrintable(m_prompts->details.last()));
        QVERIFY(m_prompts->details.last().contains(QLatin1String("no_such_table")));
        expectUntouched();
        QVERIFY(!m_dm->GravarDados(
            QStringLiteral("Ok"), QStringLiteral("insert into no_such_table values (1)")));
        // The failed store adds a second box, again with the server's answer in its details.
        QCOMPARE(m_prompts->messages.size(), 2);
        QVERIFY(m_prompts->details.last().contains(QLatin1String("\"desktopStatus\":\"ERROR\"")));
        // The record set the statement writes gives the column's size to the sentence.
        QVERIFY(!m_dm->GravarDados(QStringLiteral("Ok"),
            QStringLiteral("insert into cities (id, name) values ('conntest-long', '%1')")
                .arg(QString(101, QLatin1Char('x'))),
            m_sets.qrCities));
        // The 101 characters exceed the 100 of qrCities's name field, and the sentence uses the
        // field's label, Nome, with that size.
        QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Nome: texto longo demais (máx. 100)"));
        QCOMPARE(m_shown, QStringList());
    }

    // An "error" word in a value of the first row fails the fetch without a box; the raw answer
    // goes to the error log instead.
    void errorWordInFirstRow()
    {
        prefill();
        const int logged = m_conecta->errorLog().size();
        QVERIFY(!m_dm->BuscarDados(
            QString(), m_sets.qrCities, QStringLiteral("select 'an error here' as x")));
        QCOMPARE(m_prompts->messages, QStringList());
        QCOMPARE(m_conecta->errorLog().size(), logged + 1);
        QCOMPARE(m_conecta->errorLog().last(), QStringLiteral("[{\"x\":\"an error here\"}]"));
        expectUntouched();
        // only the first row counts, and a key named error is no word
        QVERIFY(m_dm->BuscarDados(QString(), m_sets.qrCities,
            QStringLiteral("select 'a' as `error`, 'Z' as id union all "
                           "select 'an error here', 'Y'")));
        // The key error and the word in the second row both pass, giving two rows.
        QCOMPARE(m_sets.qrCities->recordCount(), 2);
        // the store does not look for it
        QVERIFY(m_dm->GravarDados(QString(), QStringLiteral("select 'an error here' as x")));
        QCOMPARE(m_prompts->messages, QStringList());
    }

    void columnsWithoutFieldAndBadValues()
    {
        // A column with no field is skipped, 'abc' cannot fill the numeric cep and leaves it null,
        // and NAME and Id match their fields whatever the case.
        QVERIFY(m_dm->BuscarDados(QString(), m_sets.qrCities,
            QStringLiteral("select 'x' as nofield, 'abc' as cep, "
                           "'Nome' as NAME, 'I' as Id")));
        QCOMPARE(m_sets.qrCities->asString(QStringLiteral("name")), QStringLiteral("Nome"));
        QVERIFY(m_sets.qrCities->isNull(QStringLiteral("cep")));
        QCOMPARE(m_sets.qrCities->asString(QStringLiteral("id")), QStringLiteral("I"));
        // rows lacking a required field: the fetch fails naming it
        prefill();
        // Rows without id fail the fetch with a message that names the field.
        QVERIFY(!m_dm->BuscarDados(
            QString(), m_sets.qrCities, QStringLiteral("select name from cities limit 2")));
        QVERIFY2(m_prompts->lastMessage().contains(QLatin1String("'id'")),
            qPrintable(m_prompts->lastMessage()));
        expectUntouched();
    }

    void activityLog()
    {
        // Only the lines these two calls add are checked.
        const int before = m_conecta->activityLog().size();
        QVERIFY(m_dm->BuscarDados(
            QString(), m_sets.qrCities, QStringLiteral("select 1 as cep, 'a' as id")));
        QVERIFY(m_dm->GravarDados(
            QString(), QStringLiteral("update cities set name = name where id = 'none'")));
        const QStringList log = m_conecta->activityLog().mid(before);
        QCOMPARE(log.size(), 2);
        // The fetch's line has nothing between "Tratando dados:" and the dash, then a time with
        // milliseconds, such as "14:03:07:512".
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^Tratando dados:  - \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"))
                     .match(log[0])
                     .hasMatch(),
            qPrintable(log[0]));
        // The store's line carries mivo where the fetch's line is empty.
        QVERIFY(log[1].startsWith(QLatin1String("Tratando dados: mivo - ")));
        for (const QString &line : m_conecta->activityLog())
            QVERIFY(!line.contains(settings().token()));
    }

    void wrongToken()
    {
        prefill();
        const QString url = settings().connectorUrl(), token = settings().token();
        // A token the connector does not hold, so both calls get 401.
        settings().setConnector(url, QStringLiteral("00000000-0000-0000-0000-000000000000"));
        const bool fetched
            = m_dm->BuscarDados(QString(), m_sets.qrCities, QStringLiteral("select 1 as x"));
        const bool stored
            = m_dm->GravarDados(QStringLiteral("Ok"), QStringLiteral("select 1 as x"));
        // The real token is put back before any check, so a failed check cannot leave later slots
        // with the wrong one.
        settings().setConnector(url, token);
        QVERIFY(!fetched);
        QVERIFY(!stored);
        QCOMPARE(m_prompts->messages.size(), 2);
        QVERIFY2(m_prompts->messages[0].contains(QLatin1String("401")),
            qPrintable(m_prompts->messages[0]));
        // The message names the address it tried.
        QVERIFY(m_prompts->messages[0].contains(url));
        expectUntouched();
        QCOMPARE(m_shown, QStringList());
    }

    void noAnswer()
    {
        prefill();
        const int logged = m_conecta->activityLog().size();
        // The stack stops its connector, so both calls find nothing listening.
        QVERIFY(stackCommand(QStringLiteral("stop-connector")));
        const bool fetched
            = m_dm->BuscarDados(QString(), m_sets.qrCities, QStringLiteral("select 1 as x"));
        const bool stored
            = m_dm->GravarDados(QStringLiteral("Ok"), QStringLiteral("select 1 as x"));
        // Restarted before the checks, so a failed check still leaves the connector up for later
        // slots.
        const bool restarted = stackCommand(QStringLiteral("start-connector"));
        QVERIFY(!fetched);
        QVERIFY(!stored);
        QVERIFY(restarted);
        QCOMPARE(m_prompts->messages.size(), 2);
        for (const QString &m : std::as_const(m_prompts->messages)) {
            QVERIFY2(m.contains(QStringLiteral("Não foi possível")), qPrintable(m));
            QVERIFY2(m.contains(settings().connectorUrl()), qPrintable(m));
            QVERIFY(!m.contains(settings().token()));
            // The messages give the address but neither the token nor the request path.
            QVERIFY(!m.contains(QLatin1String("/v1/desktop")));
        }
        expectUntouched();
        // A call that got no answer writes no activity line.
        QCOMPARE(m_conecta->activityLog().size(), logged);
        QCOMPARE(m_shown, QStringList());
        // and it works again once the service is back
        QVERIFY(m_dm->BuscarDados(QString(), m_sets.qrCities, QStringLiteral("select 'b' as id")));
    }

    // A 200 with no body: the fetch fails with a sentence of its own, while the store accepts it
    // and shows its confirmation.
    void emptyBody()
    {
        bool fetched = false, stored = false;
        againstFixedAnswer(
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", [&] {
                fetched = m_dm->BuscarDados(QString(), m_sets.qrCities, QStringLiteral("select 1"));
                stored = m_dm->GravarDados(QStringLiteral("Ok"), QStringLiteral("select 1"));
            });
        QVERIFY(!fetched);
        QCOMPARE(m_prompts->messages,
            QStringList(QStringLiteral("O serviço de dados não enviou resposta.")));
        expectUntouched();
        QVERIFY(stored);
        QCOMPARE(m_shown, QStringList(QStringLiteral("Ok")));
    }

    // Rows arrive, then the connection ends before the answer is whole.
    void cutTransfer_data()
    {
        // Both answers hold two whole rows and then end early: one is short of its Content-Length,
        // the other stops before the chunked stream's last chunk.
        QTest::addColumn<QByteArray>("response");
        const QByteArray rows = "[{\"name\":\"Nova\",\"cep\":1,\"id\":\"N1\"},"
                                "{\"name\":\"Nova\",\"cep\":2,\"id\":\"N2\"},";
        QTest::newRow("short of its length")
            << "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\nConnection: close\r\n\r\n" + rows;
        QTest::newRow("no last chunk")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                + QByteArray::number(rows.size(), 16) + "\r\n" + rows + "\r\n";
    }

    // The rows that did arrive must not replace the prefilled one, and the single box tells the
    // operator the answer could not be had.
    void cutTransfer()
    {
        QFETCH(QByteArray, response);
        bool fetched = false;
        againstFixedAnswer(response, [&] {
            fetched = m_dm->BuscarDados(QString(), m_sets.qrCities, QStringLiteral("select 1"));
        });
        QVERIFY(!fetched);
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY2(m_prompts->messages[0].contains(QStringLiteral("Não foi possível")),
            qPrintable(m_prompts->messages[0]));
        expectUntouched();
    }
};

QTEST_GUILESS_MAIN(TestConnectorClient)
#include "tst_connectorclient.moc"
