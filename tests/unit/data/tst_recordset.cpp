/*
 * Tests RecordSet, the in-memory table of typed fields, and the record sets that
 * test::AllRecordSets builds. Covered are text conversion per field kind, size limits, required
 * fields, the append/edit/post/cancel states, navigation, locate and ordering by index fields.
 * Most tests build a RecordSet from everyKind's nine fields and fill it through addRow, which
 * appends, sets id, name and qty, then posts. column reads one field down the rows in their
 * current order. A record's fields are only writable between append or edit and the following post
 * or cancel.
 */
#include "allrecordsets.h"
#include "recordset.h"
#include "untDM.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace mivo;

class TestRecordSet final : public QObject
{
    Q_OBJECT

    static QList<FieldDef> everyKind()
    {
        // Only id is required, at 10 characters. "Data" is capitalised so the tests can reach it
        // as "data" or "Data" and show that lookups ignore case.
        return { { QStringLiteral("id"), FieldKind::Text, 10, true },
            { QStringLiteral("name"), FieldKind::Text, 100 },
            { QStringLiteral("notes"), FieldKind::Memo },
            { QStringLiteral("qty"), FieldKind::Integer },
            { QStringLiteral("price"), FieldKind::Float },
            { QStringLiteral("total"), FieldKind::Currency },
            { QStringLiteral("Data"), FieldKind::Date },
            { QStringLiteral("hour"), FieldKind::Time },
            { QStringLiteral("datahora"), FieldKind::DateTime } };
    }

    static void addRow(RecordSet &rs, const QString &id, const QString &name, int qty = 0)
    {
        // A failed QVERIFY here returns from addRow only: QtTest records the failure and the
        // calling test goes on.
        QVERIFY(rs.append());
        rs.setAsString(QStringLiteral("id"), id);
        rs.setAsString(QStringLiteral("name"), name);
        rs.setAsInteger(QStringLiteral("qty"), qty);
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
    }

    static QStringList column(const RecordSet &rs, const QString &field)
    {
        QStringList out;
        for (int row = 0; row < rs.recordCount(); ++row)
            out << rs.textAt(row, rs.fieldIndex(field));
        return out;
    }

private slots:
    void conversions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown"); // asString afterwards
        QTest::addColumn<double>("number"); // asFloat afterwards

        // Numbers take a decimal comma and refuse a point or grouping. The last column is asFloat
        // afterwards: dates are day numbers (31/12/2019 is 43830, 01/02/2020 is 32 days later at
        // 43862) and times are fractions of a day, so 8:05 is 485 of 1440 minutes.
        QTest::newRow("float comma") << "price"
                                     << "12,5" << true << "12,5" << 12.5;
        QTest::newRow("float point refused") << "price"
                                             << "12.5" << false << "" << 0.0;
        QTest::newRow("float grouping refused") << "price"
                                                << "1.234,5" << false << "" << 0.0;
        QTest::newRow("float negative") << "price"
                                        << "-0,25" << true << "-0,25" << -0.25;
        QTest::newRow("float integral") << "price"
                                        << "10" << true << "10" << 10.0;
        QTest::newRow("currency") << "total"
                                  << "1234,56" << true << "1234,56" << 1234.56;
        QTest::newRow("integer") << "qty"
                                 << "-42" << true << "-42" << -42.0;
        QTest::newRow("integer plus") << "qty"
                                      << "+7" << true << "7" << 7.0;
        QTest::newRow("integer decimal refused") << "qty"
                                                 << "4,2" << false << "" << 0.0;
        QTest::newRow("integer letters refused") << "qty"
                                                 << "12a" << false << "" << 0.0;
        // 2147483648 is one past the largest 32-bit int, so it is refused rather than wrapped.
        QTest::newRow("integer overflow refused") << "qty"
                                                  << "2147483648" << false << "" << 0.0;
        QTest::newRow("date") << "Data"
                              << "31/12/2019" << true << "31/12/2019" << 43830.0;
        QTest::newRow("date short parts") << "Data"
                                          << "1/2/2020" << true << "01/02/2020" << 43862.0;
        QTest::newRow("date iso refused") << "Data"
                                          << "2019-12-31" << false << "" << 0.0;
        QTest::newRow("date impossible refused") << "Data"
                                                 << "31/02/2019" << false << "" << 0.0;
        // Dates need a four-digit year, and impossible days such as 31 February are refused.
        QTest::newRow("date two-digit year refused") << "Data"
                                                     << "31/12/19" << false << "" << 0.0;
        QTest::newRow("time") << "hour"
                              << "23:59:59" << true << "23:59:59" << 86399.0 / 86400;
        QTest::newRow("time without seconds") << "hour"
                                              << "8:05" << true << "08:05:00" << 485.0 / 1440;
        QTest::newRow("time blank refused") << "hour"
                                            << "  :  :00" << false << "" << 0.0;
        QTest::newRow("time 24h refused") << "hour"
                                          << "24:00:00" << false << "" << 0.0;
        QTest::newRow("datetime") << "datahora"
                                  << "31/12/2019 23:59:59" << true << "31/12/2019 23:59:59"
                                  << 43830.0 + 86399.0 / 86400;
        QTest::newRow("datetime date only")
            << "datahora"
            << "31/12/2019" << true << "31/12/2019 00:00:00" << 43830.0;
        QTest::newRow("datetime iso refused") << "datahora"
                                              << "2019-12-31 10:00:00" << false << "" << 0.0;
        QTest::newRow("text unchanged")
            << "name"
            << "Sé, \"Centro\" | #1 {a}" << true << "Sé, \"Centro\" | #1 {a}" << 0.0;
        // An empty text is accepted for any kind and makes the field null.
        QTest::newRow("empty text is null") << "name"
                                            << "" << true << "" << 0.0;
        QTest::newRow("empty number is null") << "qty"
                                              << "" << true << "" << 0.0;
    }

    void conversions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(double, number);

        RecordSet rs(QStringLiteral("rs"), everyKind());
        rs.open();
        QVERIFY(rs.append());
        // a refused text must not leave the previous value behind
        const QHash<QString, QString> previous
            = { { "name", "old" }, { "qty", "5" }, { "price", "1" }, { "total", "1" },
                  { "Data", "01/01/2000" }, { "hour", "01:00:00" }, { "datahora", "01/01/2000" } };
        // The previous value comes from the table by field name and must be accepted; every field
        // the rows use appears in it.
        QVERIFY(rs.setAsString(field, previous.value(field)));
        QCOMPARE(rs.setAsString(field, text), accepted);
        QCOMPARE(rs.asString(field), shown);
        // A field reads as null exactly when its shown text is empty, both after an accepted empty
        // text and after a refused one.
        QCOMPARE(rs.isNull(field), shown.isEmpty());
        // The text field has no number to compare.
        if (field != QLatin1String("name"))
            QVERIFY(qAbs(rs.asFloat(field) - number) < 1e-9);
        // the value survives posting
        rs.setAsString(QStringLiteral("id"), QStringLiteral("1"));
        QVERIFY(rs.post());
        QCOMPARE(rs.asString(field), shown);
    }

    void textIsCutToItsSize()
    {
        test::AllRecordSets dm;
        RecordSet *cities = dm.qrCities;
        // The value is 120 characters, 60 'a' then 60 'ã'. It is cut to 100 characters, not bytes,
        // so 40 'ã' remain.
        const QString longName = QString(60, QLatin1Char('a')) + QString(60, QChar(0xE3));
        QVERIFY(cities->append());
        QVERIFY(cities->setAsString(QStringLiteral("name"), longName));
        cities->setAsString(QStringLiteral("id"), QStringLiteral("X"));
        QVERIFY(cities->post());
        QCOMPARE(cities->asString(QStringLiteral("name")), longName.left(100));
        // memo fields keep everything
        RecordSet memo(QStringLiteral("m"), { { QStringLiteral("m"), FieldKind::Memo } });
        QVERIFY(memo.append());
        memo.setAsString(QStringLiteral("m"), QString(5000, QLatin1Char('x')));
        QVERIFY(memo.post());
        QCOMPARE(memo.asString(QStringLiteral("m")).size(), 5000);
    }

    void valuesOfEveryKind()
    {
        RecordSet rs(QStringLiteral("rs"), everyKind());
        rs.open();
        QVERIFY(rs.append());
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("A1")));
        QVERIFY(rs.setValue(QStringLiteral("qty"), 3));
        // A fractional value for an Integer field is refused; the second set of 3 confirms the
        // field still accepts values afterwards.
        QVERIFY(!rs.setValue(QStringLiteral("qty"), 2.5));
        QVERIFY(rs.setValue(QStringLiteral("qty"), 3));
        QVERIFY(rs.setValue(QStringLiteral("price"), 7.25));
        QVERIFY(rs.setValue(QStringLiteral("data"), QDate(2019, 12, 31)));
        QVERIFY(rs.setValue(QStringLiteral("hour"), QTime(8, 30)));
        QVERIFY(
            rs.setValue(QStringLiteral("datahora"), QDateTime(QDate(2020, 1, 1), QTime(0, 0, 1))));
        QVERIFY(rs.post());
        QCOMPARE(rs.value(QStringLiteral("id")), QVariant(QStringLiteral("A1")));
        QCOMPARE(rs.value(QStringLiteral("qty")).toInt(), 3);
        QCOMPARE(rs.asString(QStringLiteral("price")), QStringLiteral("7,25"));
        QCOMPARE(rs.value(QStringLiteral("Data")).toDate(), QDate(2019, 12, 31));
        QCOMPARE(rs.asString(QStringLiteral("hour")), QStringLiteral("08:30:00"));
        QCOMPARE(rs.asString(QStringLiteral("datahora")), QStringLiteral("01/01/2020 00:00:01"));
        QVERIFY(rs.value(QStringLiteral("total")).isNull());
        // An unknown field name yields a null QVariant rather than an error.
        QVERIFY(rs.value(QStringLiteral("nosuchfield")).isNull());
        // asInteger on the Float field 7.25 reads 7.
        QCOMPARE(rs.asInteger(QStringLiteral("price")), 7);
    }

    void fieldsAreFoundIgnoringCase()
    {
        test::AllRecordSets dm;
        // qrCities holds name, cep and id in that order, so the indexes are 0, 1 and 2 in any
        // case.
        QCOMPARE(dm.qrCities->fieldIndex(QStringLiteral("CEP")), 1);
        QCOMPARE(dm.qrCities->fieldIndex(QStringLiteral("Cep")), 1);
        QCOMPARE(dm.qrCities->fieldIndex(QStringLiteral("ID")), 2);
        QCOMPARE(dm.qrCities->fieldIndex(QStringLiteral("nope")), -1);
    }

    void requiredFieldBlocksPost()
    {
        RecordSet rs(QStringLiteral("rs"), everyKind());
        rs.open();
        QSignalSpy inserted(&rs, &RecordSet::rowsInserted);
        QVERIFY(rs.append());
        rs.setAsString(QStringLiteral("name"), QStringLiteral("sem id"));
        // A missing required field makes post fail and leave the record in Insert state. The error
        // names the field in quotes, and no row is added.
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QLatin1String("'id'")), qPrintable(rs.lastError()));
        QCOMPARE(rs.state(), RecordSet::State::Insert);
        QCOMPARE(rs.recordCount(), 0);
        rs.setAsString(QStringLiteral("id"), QStringLiteral("1"));
        QVERIFY(rs.post());
        QCOMPARE(rs.recordCount(), 1);
        // Of the two post attempts only the successful one emits rowsInserted.
        QCOMPARE(inserted.count(), 1);
        // editing that clears it fails too, and cancel restores the record
        QVERIFY(rs.edit());
        rs.clear(QStringLiteral("id"));
        QVERIFY(!rs.post());
        rs.cancel();
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("1"));
        // fields are only written while editing
        QVERIFY(!rs.setAsString(QStringLiteral("name"), QStringLiteral("x")));
        QCOMPARE(rs.asString(QStringLiteral("name")), QStringLiteral("sem id"));
    }

    void navigation()
    {
        RecordSet rs(QStringLiteral("rs"), everyKind());
        rs.open();
        rs.first();
        // On an empty set first leaves eof true and the position at -1.
        QVERIFY(rs.eof());
        QCOMPARE(rs.recNo(), -1);
        addRow(rs, QStringLiteral("1"), QStringLiteral("um"));
        addRow(rs, QStringLiteral("2"), QStringLiteral("dois"));
        addRow(rs, QStringLiteral("3"), QStringLiteral("três"));
        QCOMPARE(rs.recordCount(), 3);
        QStringList seen;
        for (rs.first(); !rs.eof(); rs.next())
            seen << rs.asString(QStringLiteral("name"));
        QCOMPARE(seen, QStringList({ "um", "dois", "três" }));
        QVERIFY(rs.setRecNo(1));
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("2"));
        // an edit left pending is posted by moving away
        QVERIFY(rs.edit());
        rs.setAsString(QStringLiteral("name"), QStringLiteral("DOIS"));
        rs.next();
        // Moving with next posted the pending edit, so row 1's name (field 1) is now "DOIS".
        QCOMPARE(rs.textAt(1, 1), QStringLiteral("DOIS"));
        // The current record is row 2, id "3", the last one. Removing it leaves two rows and moves
        // to the new last row, id "2".
        QVERIFY(rs.remove());
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.recNo(), 1);
        QCOMPARE(rs.asString(QStringLiteral("id")), QStringLiteral("2"));
        // emptyDataSet drops the rows but leaves the set open.
        rs.emptyDataSet();
        QCOMPARE(rs.recordCount(), 0);
        QCOMPARE(rs.recNo(), -1);
        QVERIFY(rs.isOpen());
    }

    void locate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("foundId"); // empty: not found

        // The rows are Campinas 10, São Paulo 20 and Santos 30. Partial means a prefix, so "Paulo"
        // misses. "Sa" in exact case skips "São", where ã differs from a, and finds Santos.
        QTest::newRow("exact") << "name" << QVariant("São Paulo") << false << false << "2";
        QTest::newRow("exact wrong case")
            << "name" << QVariant("são paulo") << false << false << "";
        QTest::newRow("ignore case") << "NAME" << QVariant("são paulo") << true << false << "2";
        QTest::newRow("partial needs prefix") << "name" << QVariant("Paulo") << true << true << "";
        QTest::newRow("partial ignore case") << "name" << QVariant("SÃO") << true << true << "2";
        QTest::newRow("partial exact case") << "name" << QVariant("Sa") << false << true << "3";
        QTest::newRow("integer") << "qty" << QVariant(30) << false << false << "3";
        // A text value "20" still finds the integer 20.
        QTest::newRow("integer as text") << "qty" << QVariant("20") << false << false << "2";
        QTest::newRow("missing") << "name" << QVariant("Recife") << false << false << "";
    }

    void locate()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, partial);
        QFETCH(QString, foundId);
        RecordSet rs(QStringLiteral("rs"), everyKind());
        rs.open();
        addRow(rs, QStringLiteral("1"), QStringLiteral("Campinas"), 10);
        addRow(rs, QStringLiteral("2"), QStringLiteral("São Paulo"), 20);
        addRow(rs, QStringLiteral("3"), QStringLiteral("Santos"), 30);
        rs.first();
        QCOMPARE(
            rs.locate(field, value, LocateOptions { ignoreCase, partial }), !foundId.isEmpty());
        // When nothing is found the current record stays on the first row, id "1".
        QCOMPARE(rs.asString(QStringLiteral("id")), foundId.isEmpty() ? "1" : foundId);
    }

    void orderHoldsWhileAppending()
    {
        RecordSet rs(QStringLiteral("rs"), everyKind());
        rs.open();
        addRow(rs, QStringLiteral("1"), QStringLiteral("Zeca"));
        addRow(rs, QStringLiteral("2"), QStringLiteral("ana"));
        addRow(rs, QStringLiteral("3"), QStringLiteral("Ávila"));
        rs.setRecNo(0); // Zeca
        // Sorting ignores case and accents ("ana", "Ávila", "Zeca") and keeps the current record,
        // so Zeca stays current.
        rs.setIndexFieldNames(QStringLiteral("name"));
        QCOMPARE(column(rs, QStringLiteral("name")), QStringList({ "ana", "Ávila", "Zeca" }));
        QCOMPARE(rs.asString(QStringLiteral("name")), QStringLiteral("Zeca")); // same record
        addRow(rs, QStringLiteral("4"), QStringLiteral("Bruno"));
        // After addRow the new record Bruno is current, at its sorted position 2.
        QCOMPARE(rs.recNo(), 2);
        QCOMPARE(
            column(rs, QStringLiteral("name")), QStringList({ "ana", "Ávila", "Bruno", "Zeca" }));
        // an edit moves the record to its place
        QVERIFY(rs.locate(QStringLiteral("name"), QStringLiteral("ana")));
        QVERIFY(rs.edit());
        rs.setAsString(QStringLiteral("name"), QStringLiteral("Xavier"));
        QVERIFY(rs.post());
        QCOMPARE(column(rs, QStringLiteral("name")),
            QStringList({ "Ávila", "Bruno", "Xavier", "Zeca" }));
        QCOMPARE(rs.asString(QStringLiteral("name")), QStringLiteral("Xavier"));
        // two fields; a null sorts first
        rs.setIndexFieldNames(QStringLiteral("qty;name"));
        QVERIFY(rs.locate(QStringLiteral("name"), QStringLiteral("Bruno")));
        QVERIFY(rs.edit());
        rs.clear(QStringLiteral("qty"));
        QVERIFY(rs.post());
        QCOMPARE(column(rs, QStringLiteral("name")).first(), QStringLiteral("Bruno"));
        rs.setIndexFieldNames(QString());
        // An empty index restores insertion order.
        QCOMPARE(column(rs, QStringLiteral("id")), QStringList({ "1", "2", "3", "4" }));
    }

    void alphabeticalOrder()
    {
        // without regard to case and accents; equal-looking names by their bytes; long
        // common beginnings and letters beyond Latin-1 compared in full
        const QStringList expected = { "avila", "Ávila", "maria", "Maria da Silva Santos",
            "Maria da Silva Santos A", "maria da silva santos b", "Maria da Silva Santos 中",
            "Maria da Silva Santos 乙", "Zé", "中", "乙" };
        QStringList shuffled = expected;
        std::reverse(shuffled.begin(), shuffled.end());
        // The input is reversed with two items swapped so it arrives in neither order. One set is
        // sorted after filling, the other is kept sorted while rows are appended, and both must
        // give the same list.
        shuffled.swapItemsAt(0, 5);
        RecordSet sorted(QStringLiteral("sorted"), everyKind());
        RecordSet growing(QStringLiteral("growing"), everyKind());
        growing.setIndexFieldNames(QStringLiteral("name"));
        for (int i = 0; i < shuffled.size(); ++i) {
            addRow(sorted, QString::number(i), shuffled[i]);
            addRow(growing, QString::number(i), shuffled[i]);
        }
        sorted.setIndexFieldNames(QStringLiteral("name"));
        QCOMPARE(column(sorted, QStringLiteral("name")), expected);
        QCOMPARE(column(growing, QStringLiteral("name")), expected);
    }

    void orderOfRowsFetchedInOrder_data()
    {
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QStringList>("expected"); // ids: the fetched positions
        QTest::addColumn<int>("newB"); // where a record named "b" goes afterwards
        // Equal names keep their fetch order. newB is the position a name "b" takes after the
        // rows: after "ana" and before "bia", which is 2 in the first row and 1 in the others.
        QTest::newRow("in order, equal names as fetched")
            << QStringList { "Ana", "ana", "bia", "bia", "caio" }
            << QStringList { "0", "1", "2", "3", "4" } << 2;
        QTest::newRow("last out of place") << QStringList { "bia", "caio", "davi", "ana" }
                                           << QStringList { "3", "0", "1", "2" } << 1;
        QTest::newRow("first out of place")
            << QStringList { "zeca", "ana", "bia" } << QStringList { "1", "2", "0" } << 1;
    }

    void orderOfRowsFetchedInOrder()
    {
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, expected);
        QFETCH(int, newB);
        RecordSet rs(QStringLiteral("rs"), everyKind());
        for (int i = 0; i < fetched.size(); ++i)
            addRow(rs, QString::number(i), fetched[i]);
        rs.setIndexFieldNames(QStringLiteral("name"));
        // ids are the fetch positions. For example, "ana", fetched last as 3, sorts first.
        QCOMPARE(column(rs, QStringLiteral("id")), expected);
        addRow(rs, QStringLiteral("9"), QStringLiteral("b"));
        QCOMPARE(column(rs, QStringLiteral("id")).indexOf(QStringLiteral("9")), newB);
    }

    void dataModuleOrders()
    {
        test::AllRecordSets dm;
        // qrExtrato always by day, through its named index
        QCOMPARE(dm.qrExtrato->indexName(), QStringLiteral("idxData"));
        for (const char *day : { "15/01/2020", "31/12/2019", "01/01/2020" }) {
            QVERIFY(dm.qrExtrato->append());
            QVERIFY(dm.qrExtrato->setAsString(QStringLiteral("Data"), QString::fromLatin1(day)));
            QVERIFY(dm.qrExtrato->post());
        }
        // Sorted by date value, not text: as text "01/01/2020" would come before "31/12/2019".
        QCOMPARE(column(*dm.qrExtrato, QStringLiteral("Data")),
            QStringList({ "31/12/2019", "01/01/2020", "15/01/2020" }));
        // qrVariationItem always by name
        for (const char *name : { "Queijo", "Bacon", "Ovo" }) {
            QVERIFY(dm.qrVariationItem->append());
            dm.qrVariationItem->setAsString(QStringLiteral("id"), QString::fromLatin1(name));
            dm.qrVariationItem->setAsString(QStringLiteral("name"), QString::fromLatin1(name));
            QVERIFY(dm.qrVariationItem->post());
        }
        QCOMPARE(column(*dm.qrVariationItem, QStringLiteral("name")),
            QStringList({ "Bacon", "Ovo", "Queijo" }));
    }

    void dataModuleRecordSets()
    {
        test::AllRecordSets dm;
        const QList<RecordSet *> all = dm.recordSets();
        // The set count, that each set is open and empty, and the "qr" name prefix are checked for
        // all 24.
        QCOMPARE(all.size(), 24);
        for (RecordSet *rs : all) {
            QVERIFY(rs);
            QVERIFY2(rs->isOpen(), qPrintable(rs->objectName()));
            QCOMPARE(rs->recordCount(), 0);
            QVERIFY(rs->objectName().startsWith(QLatin1String("qr")));
        }
        // spot checks of the field lists: order, kinds, sizes, required
        const auto names = [](RecordSet *rs) {
            QStringList out;
            for (const FieldDef &f : rs->fields())
                out << f.name;
            return out.join(QLatin1Char(','));
        };
        QCOMPARE(names(dm.qrCities), QStringLiteral("name,cep,id"));
        QCOMPARE(names(dm.qrPedidos),
            QStringLiteral("restaurant_id,status,total,payment_type,"
                           "name,phone,datahora,id,CliName,CliFone,"
                           "sequencia"));
        QCOMPARE(names(dm.qrHistorico), names(dm.qrPedidos));
        QCOMPARE(names(dm.qrPesVariacoes), names(dm.qrVariacoes));
        QCOMPARE(names(dm.qrComissao), QStringLiteral("Total,Cupons,DINHEIRO,CARTAO"));
        QCOMPARE(dm.qrRestaurant->fieldCount(), 20);
        QCOMPARE(dm.qrTimeWindow->fieldCount(), 16);
        // The positions refer to the field orders checked above. For example, qrPedidos has total
        // at 2, datahora at 6 and id at 7.
        QCOMPARE(dm.qrRestaurant->fieldDef(16).kind, FieldKind::Date); // closed
        QCOMPARE(dm.qrTimeWindow->fieldDef(2).kind, FieldKind::Time);
        QCOMPARE(dm.qrPedidos->fieldDef(2).kind, FieldKind::Currency);
        QCOMPARE(dm.qrPedidos->fieldDef(6).kind, FieldKind::DateTime);
        QCOMPARE(dm.qrVariacoes->fieldDef(3).kind, FieldKind::Text); // order_index text 30
        QCOMPARE(dm.qrVariacoes->fieldDef(3).size, 30);
        QCOMPARE(dm.qrPesProdutos->fieldDef(0).size, 40);
        QVERIFY(dm.qrRestaurant->fieldDef(0).required);
        QVERIFY(!dm.qrPedidos->fieldDef(7).required); // its id is not required
        QCOMPARE(dm.qrSorteio->fieldDef(0).size, 20);
    }
};

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
