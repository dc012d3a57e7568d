/*
 * Checks that RecordSetModel exposes a RecordSet to item views and keeps in step with it both
 * ways. Each test builds a RecordSet from the same four field definitions, wraps it in a model and
 * attaches QAbstractItemModelTester so every model signal is checked for consistency. The first
 * test covers headers, display formats, edit values, alignment and column overrides. The second
 * covers sorting, edits, appends, deletes and the current row.
 */
#include "recordset.h"
#include "recordsetmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace mivo;

class TestRecordSetModel final : public QObject
{
    Q_OBJECT

    static QList<FieldDef> fields()
    {
        // Fields id, name, price and total, given as name, kind, size, flag and optional display
        // format; total has no format of its own.
        return { { QStringLiteral("id"), FieldKind::Text, 10, true },
            { QStringLiteral("name"), FieldKind::Text, 50 },
            { QStringLiteral("price"), FieldKind::Float, 0, false, QStringLiteral("R$ #,##0.00") },
            { QStringLiteral("total"), FieldKind::Currency } };
    }

    // Appends one record and posts it. total gets the negated price, so the currency column shows
    // a negative value.
    static void add(RecordSet &rs, const QString &id, const QString &name, double price)
    {
        // QVERIFY inside a void helper only returns from the helper on failure, and QtTest still
        // records the failure.
        QVERIFY(rs.append());
        rs.setAsString(QStringLiteral("id"), id);
        rs.setAsString(QStringLiteral("name"), name);
        rs.setAsFloat(QStringLiteral("price"), price);
        rs.setAsFloat(QStringLiteral("total"), -price);
        QVERIFY(rs.post());
    }

private slots:
    void showsFieldsAndFormats()
    {
        RecordSet rs(QStringLiteral("rs"), fields());
        RecordSetModel model(&rs);
        // The tester watches every signal the model emits for the rest of the test and reports
        // inconsistencies as QtTest failures.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        add(rs, QStringLiteral("1"), QStringLiteral("Pão"), 1234.5);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Pão"));
        // The field's format "R$ #,##0.00" gives a dot for thousands and a comma for decimals:
        // 1234.5 is shown as "R$ 1.234,50".
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("R$ 1.234,50"));
        // total has no format, yet -1234.5 is shown with the same currency pattern and a leading
        // minus.
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("-R$ 1.234,50"));
        // EditRole returns the raw number, not the formatted text.
        QCOMPARE(model.index(0, 2).data(Qt::EditRole).toDouble(), 1234.5);
        QVERIFY(
            model.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

        model.setColumns({ { QStringLiteral("ID"), QStringLiteral("ID"), 337, {} },
            { QStringLiteral("name"), QStringLiteral("Nome"), 200, {} },
            { QStringLiteral("price"), QString(), 80, QStringLiteral("#,##0.000") } });
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("price"));
        QCOMPARE(model.columnWidth(0), 337);
        QCOMPARE(model.headerData(0, Qt::Horizontal, mivo::RecordSetModel::WidthRole).toInt(), 337);
        // A width alone must not become the header's size hint: it would give a header of no
        // height.
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::SizeHintRole).isValid());
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1"));
        // The column's format replaces the field's own, so the "R$" prefix goes and three decimals
        // show.
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("1.234,500"));
    }

    void followsTheRecordSet()
    {
        RecordSet rs(QStringLiteral("rs"), fields());
        RecordSetModel model(&rs);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Records each current row the model reports; the last emitted value is the most recent
        // current row.
        QSignalSpy current(&model, &RecordSetModel::currentRowChanged);
        add(rs, QStringLiteral("1"), QStringLiteral("Carla"), 1);
        add(rs, QStringLiteral("2"), QStringLiteral("Ana"), 2);
        add(rs, QStringLiteral("3"), QStringLiteral("Bia"), 3);
        QCOMPARE(model.rowCount(), 3);
        // After each append the new record becomes current, so three appends leave row 2 current.
        QCOMPARE(current.last().at(0).toInt(), 2);

        rs.setIndexFieldNames(QStringLiteral("name"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Ana"));
        // Sorting by name orders Ana, Bia, Carla; Bia, the current record, moves from row 2 to row
        // 1.
        QCOMPARE(model.currentRow(), 1); // Bia stays current
        // an edit that moves a record (Ana becomes Zoe), and an append in the middle
        QVERIFY(rs.setRecNo(0));
        QVERIFY(rs.edit());
        rs.setAsString(QStringLiteral("name"), QStringLiteral("Zoe"));
        QVERIFY(rs.post());
        QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("Zoe"));
        // Zoe sorts last: Bia, Carla, Zoe. The edited record stays current at row 2.
        QCOMPARE(model.currentRow(), 2);
        add(rs, QStringLiteral("4"), QStringLiteral("Beto"), 4);
        QCOMPARE(model.rowCount(), 4);
        // Beto sorts first and pushes the others down: Beto, Bia, Carla, Zoe.
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Beto"));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Bia"));
        // the view moves the record set
        model.setCurrentRow(3);
        // Setting the model's current row moves the record set to that record, so the following
        // remove deletes Zoe.
        QCOMPARE(rs.asString(QStringLiteral("name")), QStringLiteral("Zoe"));
        QVERIFY(rs.remove());
        QCOMPARE(model.rowCount(), 3);
        rs.emptyDataSet();
        QCOMPARE(model.rowCount(), 0);
        // An empty record set reports -1 as the current row.
        QCOMPARE(current.last().at(0).toInt(), -1);
    }
};

QTEST_GUILESS_MAIN(TestRecordSetModel)
#include "tst_recordsetmodel.moc"
