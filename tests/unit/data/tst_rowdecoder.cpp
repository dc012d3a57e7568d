// The answer decoder and the fetch's checks over an answer already received.
#include "allrecordsets.h"
#include "answerbuffer.h"
#include "fakeconnector.h"
#include "scriptedprompts.h"
#include "untConecta.h"
#include "untDM.h"

#include <QSignalSpy>
#include <QTest>

using namespace mivo;

// Feeds JSON answers to TDM and checks the resulting RecordSet contents, the operator messages
// (captured by ScriptedPrompts) and the connector's error log. Whole answers go straight to
// TratarResposta; split or cut answers go through FakeConnector and BuscarDados.
class TestRowDecoder final : public QObject
{
    Q_OBJECT

    std::unique_ptr<TfrmConecta> m_conecta;
    // Holds the data module's record sets for orderAndRequiredOfDataModule; rebuilt before each
    // test run.
    std::unique_ptr<test::AllRecordSets> m_sets;

    // Wraps bytes already received in an AnswerBuffer and decodes them into rs, bypassing any
    // connector. Returns TratarResposta's success flag.
    static bool fetch(TDM &dm, RecordSet *rs, const QByteArray &answer)
    {
        const AnswerBuffer buffer(answer.constData(), std::size_t(answer.size()));
        return dm.TratarResposta(buffer, rs);
    }

    // A record set with one field of each kind the decoder treats differently.
    static QList<FieldDef> fields()
    {
        // Field indexes used by textAt below: id 0, name 1, code 2, notes 3, qty 4, price 5. id is
        // the one required field (its missing value is reported as "Campo 'id' deve ter um
        // valor"); code holds at most 10 characters.
        return { { QStringLiteral("id"), FieldKind::Text, 255, true },
            { QStringLiteral("name"), FieldKind::Text, 100 },
            { QStringLiteral("code"), FieldKind::Text, 10 },
            { QStringLiteral("notes"), FieldKind::Memo },
            { QStringLiteral("qty"), FieldKind::Integer },
            { QStringLiteral("price"), FieldKind::Float },
            { QStringLiteral("total"), FieldKind::Currency },
            { QStringLiteral("closed"), FieldKind::Date },
            { QStringLiteral("opens"), FieldKind::Time },
            { QStringLiteral("DATAHORA"), FieldKind::DateTime },
            { QStringLiteral("expiration"), FieldKind::Date } };
    }

private slots:
    // QtTest calls this before every test function and before every data row, so each case starts
    // with a fresh connector and fresh record sets.
    void init()
    {
        m_conecta = std::make_unique<TfrmConecta>();
        m_sets = std::make_unique<test::AllRecordSets>();
    }
    // Destroys in reverse order of creation.
    void cleanup()
    {
        m_sets.reset();
        m_conecta.reset();
    }

    void decodesValues_data()
    {
        // Each pair is spliced into a one-row answer between an id and an unknown key.
        QTest::addColumn<QByteArray>("json"); // one pair, added to an id
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected"); // asString; empty = empty field

        // asString shows decimals with a comma, whether the answer quoted the number or not.
        QTest::newRow("quoted decimal") << QByteArray("\"price\":\"12.5\"") << "price"
                                        << "12,5";
        QTest::newRow("bare decimal") << QByteArray("\"price\":12.5") << "price"
                                      << "12,5";
        QTest::newRow("decimal comma") << QByteArray("\"price\":\"12,5\"") << "price"
                                       << "12,5";
        // A text field keeps the number's text as sent, point included.
        QTest::newRow("decimal in text keeps point") << QByteArray("\"code\":12.5") << "code"
                                                     << "12.5";
        QTest::newRow("currency") << QByteArray("\"total\":\"1234.56\"") << "total"
                                  << "1234,56";
        QTest::newRow("quoted integer") << QByteArray("\"qty\":\"7\"") << "qty"
                                        << "7";
        QTest::newRow("bare integer") << QByteArray("\"qty\":-7") << "qty"
                                      << "-7";
        // An integer field refuses a decimal and leaves the field empty without prompting the
        // operator.
        QTest::newRow("decimal refused by integer") << QByteArray("\"qty\":\"1.5\"") << "qty"
                                                    << "";
        // null, bare or quoted, leaves the field empty for text and numeric fields alike.
        QTest::newRow("bare null") << QByteArray("\"name\":null") << "name"
                                   << "";
        QTest::newRow("quoted null") << QByteArray("\"name\":\"null\"") << "name"
                                     << "";
        QTest::newRow("null number") << QByteArray("\"qty\":\"null\"") << "qty"
                                     << "";
        QTest::newRow("empty") << QByteArray("\"name\":\"\"") << "name"
                               << "";
        // The decoded value is trimmed, tab escape included.
        QTest::newRow("trimmed") << QByteArray("\"name\":\"  Ana \\t\"") << "name"
                                 << "Ana";
        QTest::newRow("escape ã") << QByteArray("\"name\":\"S\\u00e3o Jo\\u00e3o\"") << "name"
                                  << "São João";
        QTest::newRow("every escape")
            << QByteArray("\"name\":\"\\u00c7\\u00e7\\u00d1\\u00c5\\u00db\\u20ac\"") << "name"
            << "ÇçÑÅÛ€";
        QTest::newRow("slashes") << QByteArray("\"name\":\"Rua A\\/B, 10\\/2\"") << "name"
                                 << "Rua A/B, 10/2";
        QTest::newRow("comma quote kept") << QByteArray("\"name\":\"a,\\\"b\\\",c\"") << "name"
                                          << "a,\"b\",c";
        QTest::newRow("bar hash braces kept") << QByteArray("\"name\":\"x|y#z{w}]v[\"") << "name"
                                              << "x|y#z{w}]v[";
        // "},{" inside a string does not end the row.
        QTest::newRow("row separator kept") << QByteArray("\"name\":\"a},{b\"") << "name"
                                            << "a},{b";
        QTest::newRow("line break kept") << QByteArray("\"notes\":\"um\\ndois\"") << "notes"
                                         << "um\ndois";
        QTest::newRow("backslash kept") << QByteArray("\"notes\":\"C:\\\\pic\"") << "notes"
                                        << "C:\\pic";
        QTest::newRow("key case ignored") << QByteArray("\"NAME\":\"Ana\"") << "name"
                                          << "Ana";
        // A value longer than the field's size of 10 is truncated rather than refused.
        QTest::newRow("cut to size") << QByteArray("\"code\":\"0123456789ABC\"") << "code"
                                     << "0123456789";
        QTest::newRow("date") << QByteArray("\"closed\":\"31/12/2019\"") << "closed"
                              << "31/12/2019";
        // Dates must come as dd/mm/yyyy; other forms leave the field empty.
        QTest::newRow("iso date refused") << QByteArray("\"closed\":\"2019-12-31\"") << "closed"
                                          << "";
        QTest::newRow("time") << QByteArray("\"opens\":\"23:59:59\"") << "opens"
                              << "23:59:59";
        // Only the first 8 characters are read as the time, dropping the fraction.
        QTest::newRow("time first 8 characters")
            << QByteArray("\"opens\":\"08:30:00.000000\"") << "opens"
            << "08:30:00";
        QTest::newRow("bad time refused") << QByteArray("\"opens\":\"  :  :00\"") << "opens"
                                          << "";
        // The key created_at, or data as in the next rows, fills the DATAHORA field from Unix
        // seconds, quoted or bare; 1577847599 is shown as 31/12/2019 23:59:59.
        QTest::newRow("created_at") << QByteArray("\"created_at\":1577847599") << "DATAHORA"
                                    << "31/12/2019 23:59:59";
        QTest::newRow("created_at quoted")
            << QByteArray("\"created_at\":\"1577847599\"") << "DATAHORA"
            << "31/12/2019 23:59:59";
        QTest::newRow("data key") << QByteArray("\"data\":1577847600") << "DATAHORA"
                                  << "01/01/2020 00:00:00";
        QTest::newRow("created_at not a number")
            << QByteArray("\"created_at\":\"ontem\"") << "DATAHORA"
            << "";
        // A date field given Unix seconds keeps only the day.
        QTest::newRow("expiration") << QByteArray("\"expiration\":1577847599") << "expiration"
                                    << "31/12/2019";
        QTest::newRow("expiration null") << QByteArray("\"expiration\":null") << "expiration"
                                         << "";
        // An object value is stored as its raw JSON text.
        QTest::newRow("nested value kept as text")
            << QByteArray("\"notes\":{\"a\":[1,2]}") << "notes"
            << "{\"a\":[1,2]}";
    }

    void decodesValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        test::ScriptedPrompts prompts;
        TDM dm(m_conecta.get());
        RecordSet rs(QStringLiteral("rs"), fields());
        // The unknown key nofield must be ignored without failing the fetch or prompting.
        const QByteArray answer = "[{\"id\":\"1\"," + json + ",\"nofield\":\"x\"}]";
        QVERIFY(fetch(dm, &rs, answer));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.asString(field), expected);
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("1"));
    }

    // Each fetch replaces all rows, keeps the answer's order and leaves unsent fields null.
    void rowsInAnswerOrder()
    {
        TDM dm(m_conecta.get());
        RecordSet rs(QStringLiteral("rs"), fields());
        // one row: only its fields are filled
        QVERIFY(fetch(dm, &rs, "[{\"id\":\"A\",\"name\":\"Ana\"}]"));
        QCOMPARE(rs.recordCount(), 1);
        // Fields from index 2 on were not in the row, so all must be null.
        for (int f = 2; f < rs.fieldCount(); ++f)
            QVERIFY(rs.isNull(f));
        // two rows: in order, positioned on the first; the previous rows are gone
        QVERIFY(fetch(dm, &rs, "[{\"id\":\"2\",\"qty\":2},{\"id\":\"1\",\"qty\":1}]"));
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.recNo(), 0);
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("2"));
        QCOMPARE(rs.textAt(1, 0), QStringLiteral("1"));
        QVERIFY(rs.isNull(QStringLiteral("name")));
        // rows with their columns in another order, or fewer columns
        QVERIFY(
            fetch(dm, &rs, "[{\"id\":\"1\",\"qty\":1},{\"qty\":2,\"id\":\"2\"},{\"id\":\"3\"}]"));
        // Column 4 is qty: the second row sent qty before id and still lands in the right field,
        // and the third row, without qty, leaves it empty.
        QCOMPARE(rs.textAt(1, 4), QStringLiteral("2"));
        QCOMPARE(rs.textAt(2, 4), QString());
        // an empty answer empties the record set
        QVERIFY(fetch(dm, &rs, "[]"));
        QCOMPARE(rs.recordCount(), 0);
        // An empty record set has no current record, shown as -1.
        QCOMPARE(rs.recNo(), -1);
        // a single object counts as one row
        QVERIFY(fetch(dm, &rs, "{\"id\":\"9\"}"));
        QCOMPARE(rs.recordCount(), 1);
    }

    // Each answer as a whole and handed over byte by byte: the marker and the first row's
    // "},{" then arrive split too.
    void failuresLeaveRecordSetAlone_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message"); // shown to the operator; empty = silent
        QTest::addColumn<bool>("errorLogged");
        QTest::addColumn<int>("pieceBytes"); // 0 = the whole answer at once

        const auto add = [](const char *name, const QByteArray &answer, const QString &message,
                             bool logged) {
            QTest::newRow(name) << answer << message << logged << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1, byte by byte").arg(QLatin1String(name))))
                << answer << message << logged << 1;
        };
        add("empty body", QByteArray(), "O serviço de dados não enviou resposta.", false);
        add("blank body", QByteArray(" \r\n"), "O serviço de dados não enviou resposta.", false);
        add("error marker",
            QByteArray("{\"desktopStatus\":\"ERROR\",\"message\":\"Table 'x' doesn't exist\"}"),
            "O serviço de dados recusou a operação.", false);
        // A marker after valid rows still rejects the whole answer; no partial rows are kept.
        add("error marker after the rows",
            QByteArray("[{\"id\":\"1\"},{\"id\":\"2\"},{\"desktopStatus\":\"ERROR\"}]"), "*",
            false);
        // The word error in a row is logged but not shown, and the fetch fails.
        add("word error in first row", QByteArray("[{\"x\":\"an error here\"},{\"x\":\"b\"}]"), "",
            true);
        add("word at the end", QByteArray("Internal Error"), "", true);
        // The second row lacks the required id, so the whole answer is refused even though the
        // first row was valid.
        add("required field missing", QByteArray("[{\"id\":\"1\"},{\"name\":\"no id\"}]"),
            "Campo 'id' deve ter um valor", false);
        add("not json", QByteArray("<html>oops</html>"), "*", false);
        add("truncated", QByteArray("[{\"id\":\"1\"},{\"id\":\"2"), "*", false);
        add("truncated after a row", QByteArray("[{\"id\":\"1\"},"), "*", false);
        add("not objects", QByteArray("[1,2]"), "*", false);
        add("object after a number", QByteArray("[1,{\"id\":\"1\"}]"), "*", false);
        add("missing comma", QByteArray("[{\"id\":\"1\"} {\"id\":\"2\"}]"), "*", false);
        add("trailing comma", QByteArray("[{\"id\":\"1\"},]"), "*", false);
        add("bad row inside", QByteArray("[{\"id\":\"1\"},{\"id\":\"2\",]},{\"id\":\"3\"}]"), "*",
            false);
        add("trailing text", QByteArray("[{\"id\":\"1\"}] x"), "*", false);
    }

    void failuresLeaveRecordSetAlone()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(bool, errorLogged);
        QFETCH(int, pieceBytes);
        test::ScriptedPrompts prompts;
        test::FakeConnector fake;
        fake.answer(QStringLiteral("select"), answer);
        fake.splitAnswers(pieceBytes);
        TDM dm(&fake);
        RecordSet rs(QStringLiteral("rs"), fields());
        // Loads one known row so the checks below can show that the failing fetch left it in
        // place.
        QVERIFY(fetch(dm, &rs, "[{\"id\":\"keep\"}]"));
        QSignalSpy reset(&rs, &RecordSet::dataReset);
        // Whole answers are decoded directly; split ones go through BuscarDados, which collects
        // the connector's pieces under the "select" query.
        QVERIFY(pieceBytes == 0 ? !fetch(dm, &rs, answer)
                                : !dm.BuscarDados(QString(), &rs, QStringLiteral("select")));
        if (message.isEmpty())
            QCOMPARE(prompts.messages, QStringList());
        else if (message == QLatin1String("*"))
            QCOMPARE(prompts.messages.size(), 1);
        else
            QCOMPARE(prompts.messages, QStringList(message));
        QCOMPARE(fake.errorLog().size(), errorLogged ? 1 : 0);
        // The logged text is the first row as cut from the answer, so it must be a prefix of the
        // answer.
        if (errorLogged) // the first row, as split from the answer
            QVERIFY(answer.startsWith(fake.errorLog().first().toLatin1()));
        // No dataReset means the record set was never cleared, not cleared and refilled.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("keep"));
    }

    // Split inside a text holding "},{", inside escapes, inside nested values and between
    // rows, the answer decodes exactly as it does whole.
    void piecesDecodeAsWhole_data()
    {
        QTest::addColumn<int>("pieceBytes");
        for (int bytes : { 1, 2, 3, 5, 7, 16, 64 })
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes))) << bytes;
    }

    // The answer has spaces and a newline around rows, "},{" and escaped quotes inside strings,
    // nested arrays holding "]}", and escapes cut at odd offsets. Every cell of the split fetch
    // must match the whole one.
    void piecesDecodeAsWhole()
    {
        QFETCH(int, pieceBytes);
        const QByteArray answer
            = " [ {\"id\":\"1\",\"name\":\"a},{b\",\"notes\":\"x\\\"},{\\\"y \\\\\\\"z\\u00e3\"} "
              ",\n"
              "{\"id\":\"2\",\"notes\":{\"k\":[1,{\"n\":\"]}\"}]},\"qty\":3,\"price\":1.5},"
              "{\"id\":\"3\",\"name\":\"\\u00e3\\/\\\\\",\"created_at\":1577847599},"
              "{\"id\":\"4\",\"code\":\"\\ud83d\\ude00\",\"closed\":\"31/12/2019\"}] \n";
        test::ScriptedPrompts prompts;
        test::FakeConnector fake;
        fake.answer(QStringLiteral("select"), answer);
        fake.splitAnswers(pieceBytes);
        TDM dm(&fake);
        RecordSet whole(QStringLiteral("whole"), fields());
        RecordSet pieces(QStringLiteral("pieces"), fields());
        QVERIFY(fetch(dm, &whole, answer));
        QVERIFY(dm.BuscarDados(QString(), &pieces, QStringLiteral("select")));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(whole.recordCount(), 4);
        QCOMPARE(whole.textAt(0, 1), QStringLiteral("a},{b"));
        // notes of row 0: the escaped quotes and backslash are decoded, and "},{" stays inside the
        // text.
        QCOMPARE(whole.textAt(0, 3), QStringLiteral("x\"},{\"y \\\"z\u00e3"));
        QCOMPARE(whole.textAt(1, 3), QStringLiteral("{\"k\":[1,{\"n\":\"]}\"}]}"));
        QCOMPARE(pieces.recordCount(), whole.recordCount());
        for (int r = 0; r < whole.recordCount(); ++r) {
            for (int f = 0; f < whole.fieldCount(); ++f)
                QCOMPARE(pieces.textAt(r, f), whole.textAt(r, f));
        }
    }

    // A transfer that breaks off after some rows came leaves the record set as it was.
    void cutAnswerLeavesRecordSetAlone_data()
    {
        QTest::addColumn<int>("cutAfter");
        QTest::newRow("inside the first row") << 8;
        QTest::newRow("after two rows") << 22;
        QTest::newRow("before the closing bracket") << 33;
    }

    // Pieces are 4 bytes long and the transfer stops after cutAfter bytes. For this 35-byte
    // answer, 22 ends right after the second row's closing brace and 33 right after the third.
    void cutAnswerLeavesRecordSetAlone()
    {
        QFETCH(int, cutAfter);
        const QByteArray answer = "[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"}]";
        test::ScriptedPrompts prompts;
        test::FakeConnector fake;
        TDM dm(&fake);
        RecordSet rs(QStringLiteral("rs"), fields());
        QVERIFY(fetch(dm, &rs, "[{\"id\":\"keep\"}]"));
        QSignalSpy reset(&rs, &RecordSet::dataReset);
        fake.answer(QStringLiteral("select"), answer);
        fake.splitAnswers(4, cutAfter);
        // A cut transfer fails with one message and leaves the "keep" row untouched, even when
        // whole rows had already arrived.
        QVERIFY(!dm.BuscarDados(QString(), &rs, QStringLiteral("select")));
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("keep"));
    }

    // Only error as a separate word in a value is logged: a key named error and the value
    // "errors-here" are not (compare "an error here" above).
    void errorAsKeyIsNotAWord()
    {
        test::ScriptedPrompts prompts;
        TDM dm(m_conecta.get());
        RecordSet rs(QStringLiteral("rs"), { { QStringLiteral("error"), FieldKind::Text, 20 } });
        QVERIFY(fetch(dm, &rs, "[{\"error\":\"x\"}]"));
        QCOMPARE(rs.asString(QStringLiteral("error")), QStringLiteral("x"));
        QVERIFY(fetch(dm, &rs, "[{\"error\":\"errors-here\"}]"));
        QVERIFY(m_conecta->errorLog().isEmpty());
    }

    void orderAndRequiredOfDataModule()
    {
        TDM dm(m_conecta.get());
        // qrExtrato comes out by day whatever the answer's order
        QVERIFY(fetch(dm, m_sets->qrExtrato,
            "[{\"Data\":\"02/01/2020\",\"qnt\":2,\"Total\":\"20.00\"},"
            "{\"Data\":\"31/12/2019\",\"qnt\":1,\"Total\":\"10.50\"}]"));
        // Rows come back sorted by Data, so the earlier day is current after the fetch even though
        // the answer sent it second.
        QCOMPARE(m_sets->qrExtrato->asString(QStringLiteral("Data")), QStringLiteral("31/12/2019"));
        QCOMPARE(m_sets->qrExtrato->asFloat(QStringLiteral("Total")), 10.5);
        // a lookup's order on qrCities stays for the next fetch
        m_sets->qrCities->setIndexFieldNames(QStringLiteral("name"));
        QVERIFY(fetch(dm, m_sets->qrCities,
            "[{\"name\":\"Santos\",\"cep\":11000000,\"id\":\"S\"},"
            "{\"name\":\"Campinas\",\"cep\":13000000,\"id\":\"C\"}]"));
        QCOMPARE(m_sets->qrCities->asString(QStringLiteral("name")), QStringLiteral("Campinas"));
        QVERIFY(fetch(
            dm, m_sets->qrCities, "[{\"name\":\"Z\",\"id\":\"Z\"},{\"name\":\"A\",\"id\":\"A\"}]"));
        QCOMPARE(m_sets->qrCities->textAt(0, 0), QStringLiteral("A"));
        // a long city name keeps its first 100 characters
        const QByteArray longName(120, 'c');
        QVERIFY(fetch(dm, m_sets->qrCities, "[{\"name\":\"" + longName + "\",\"id\":\"L\"}]"));
        // The name field of qrCities holds 100 characters, so the 120 sent are cut.
        QCOMPARE(
            m_sets->qrCities->asString(QStringLiteral("name")), QString(100, QLatin1Char('c')));
        // items appended to qrVariationItem after a fetch take their place by name
        QVERIFY(fetch(dm, m_sets->qrVariationItem,
            "[{\"id\":\"1\",\"name\":\"Queijo\",\"price\":2},{\"id\":\"2\",\"name\":\"Bacon\"}]"));
        QVERIFY(m_sets->qrVariationItem->append());
        m_sets->qrVariationItem->setAsString(QStringLiteral("id"), QStringLiteral("3"));
        m_sets->qrVariationItem->setAsString(QStringLiteral("name"), QStringLiteral("Ovo"));
        QVERIFY(m_sets->qrVariationItem->post());
        // The sort by name places Bacon, Ovo, Queijo, so the appended Ovo stays current at record
        // 1 and Queijo moves to row 2.
        QCOMPARE(m_sets->qrVariationItem->recNo(), 1);
        QCOMPARE(m_sets->qrVariationItem->textAt(2, 2), QStringLiteral("Queijo"));
        // orders: created_at fills datahora
        QVERIFY(fetch(dm, m_sets->qrPedidos,
            "[{\"id\":\"P1\",\"status\":\"WAITING_ACCEPT\",\"total\":\"35.90\","
            "\"created_at\":\"1577847599\",\"CliName\":\"Jos\\u00e9\"}]"));
        QCOMPARE(m_sets->qrPedidos->asString(QStringLiteral("datahora")),
            QStringLiteral("31/12/2019 23:59:59"));
        // Keys and field names match without regard to case: CliName fills cliname, and created_at
        // fills datahora.
        QCOMPARE(m_sets->qrPedidos->asString(QStringLiteral("cliname")), QStringLiteral("José"));
    }

    void converterTakesSplitRows()
    {
        TDM dm(m_conecta.get());
        RecordSet rs(QStringLiteral("rs"), fields());
        rs.open();
        const QString answer = QStringLiteral(
            "[{\"id\":\"1\",\"name\":\"a|b\"},{\"id\":\"2\",\"price\":\"1.5\"},{\"id\":\"3\"}]");
        // Explode cuts on "},{" and leaves the brackets on the first and last pieces. Converter
        // must accept each piece as one row.
        const QStringList rows = TfrmConecta::Explode(answer, QStringLiteral("},{"));
        QCOMPARE(rows.size(), 3);
        for (const QString &row : rows)
            QVERIFY(dm.Converter(row, &rs));
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(rs.textAt(0, 1), QStringLiteral("a|b"));
        // Column 5 is price: the quoted "1.5" is stored as a float and shown as 1,5.
        QCOMPARE(rs.textAt(1, 5), QStringLiteral("1,5"));
        // An empty array adds no row but is not a failure.
        QVERIFY(dm.Converter(QStringLiteral("[]"), &rs));
        QCOMPARE(rs.recordCount(), 3);
        // a row without its required field is not added
        QVERIFY(!dm.Converter(QStringLiteral("[{\"name\":\"x\"}]"), &rs));
        // The refused row is not kept: lastError names the missing field, the count stays 3 and
        // the record set returns to Browse.
        QVERIFY(rs.lastError().contains(QLatin1String("'id'")));
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(rs.state(), RecordSet::State::Browse);
    }

    // DecodificarEscapes replaces only the lowercase-hex escapes in its table and "\/". Anything
    // else, uppercase hex included, is left as written.
    void escapeTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letters") << "S\\u00e3o Jo\\u00e3o \\u00c1\\u00e7\\u00f5"
                                 << "São João Áçõ";
        QTest::newRow("slash") << "a\\/b"
                               << "a/b";
        QTest::newRow("outside the table") << "\\u00db \\u20ac \\n \\\""
                                           << "\\u00db \\u20ac \\n \\\"";
        QTest::newRow("upper-case digits stay") << "\\u00E3"
                                                << "\\u00E3";
        QTest::newRow("every one")
            << "\\u00e1\\u00e0\\u00e2\\u00e3\\u00e4\\u00c1\\u00c0\\u00c2\\u00c3\\u00c4\\u00e9\\u00e"
               "8\\u00ea\\u00eb\\u00c9\\u00c8\\u00ca\\u00cb\\u00ed\\u00ec\\u00ee\\u00ef\\u00cd\\u00"
               "cc\\u00ce\\u00cf\\u00f3\\u00f2\\u00f4\\u00f5\\u00f6\\u00d3\\u00d2\\u00d4\\u00d5\\u0"
               "0d6\\u00fa\\u00f9\\u00fb\\u00fc\\u00da\\u00d9\\u00dc\\u00e7\\u00c7\\u00f1\\u00d1\\u"
               "00e5\\u00c5"
            << "áàâãäÁÀÂÃÄéèêëÉÈÊËíìîïÍÌÎÏóòôõöÓÒÔÕÖúùûüÚÙÜçÇñÑåÅ";
    }

    void escapeTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TDM dm(m_conecta.get());
        QCOMPARE(dm.DecodificarEscapes(text), expected);
    }

    void unixConversions_data()
    {
        // The expected values fit whole days since 01/01/1970, rounded half to even, times 86400
        // plus 10799: 31/12/2019 23:59 rounds to day 18262, and 18262 × 86400 + 10799 =
        // 1577847599.
        QTest::addColumn<QString>("local"); // dd/mm/yyyy hh:nn:ss
        QTest::addColumn<qint64>("unix"); // DataParaUnix of it
        // UnixParaData shows an instant three hours behind: 10800 is 01/01/1970 00:00:00 and 0 is
        // 31/12/1969 21:00:00.
        QTest::addColumn<qint64>("back"); // an instant for UnixParaData
        QTest::addColumn<QString>("shown"); // UnixParaData(back)

        QTest::newRow("worked example") << "31/12/2019 23:59:00" << qint64(1577847599)
                                        << qint64(1577847599) << "31/12/2019 23:59:59";
        QTest::newRow("start of day") << "01/01/2020 00:00:00" << qint64(1577847599)
                                      << qint64(1577847600) << "01/01/2020 00:00:00";
        QTest::newRow("epoch day")
            << "01/01/1970 00:00:00" << qint64(10799) << qint64(10800) << "01/01/1970 00:00:00";
        // 12:00 on day 1 is a tie, and ties round to the even day 2.
        QTest::newRow("midday rounds to even") << "02/01/1970 12:00:00" << qint64(2 * 86400 + 10799)
                                               << qint64(0) << "31/12/1969 21:00:00";
    }

    void unixConversions()
    {
        QFETCH(QString, local);
        QFETCH(qint64, unix);
        QFETCH(qint64, back);
        QFETCH(QString, shown);
        RecordSet rs(QStringLiteral("rs"), { { QStringLiteral("t"), FieldKind::DateTime } });
        QVERIFY(rs.append());
        // The local time is set as text so it is parsed the same way the record set parses any
        // date-time.
        QVERIFY(rs.setAsString(QStringLiteral("t"), local));
        QCOMPARE(TDM::DataParaUnix(rs.asDateTime(QStringLiteral("t"))), unix);
        // Writing UnixParaData's result back and reading it as text shows the local form expected
        // in shown.
        QVERIFY(rs.setAsDateTime(QStringLiteral("t"), TDM::UnixParaData(back)));
        QCOMPARE(rs.asString(QStringLiteral("t")), shown);
    }
};

QTEST_GUILESS_MAIN(TestRowDecoder)
#include "tst_rowdecoder.moc"
