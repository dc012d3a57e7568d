// The grid's "Copiar" and "Exportar CSV…": what a spreadsheet gets from a small list with an
// accented name, a separator inside a text, a money value and an empty cell.

#include "datagrid.h"

#include "recordset.h"
#include "recordsetmodel.h"
#include "scriptedprompts.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

class TstDataGrid final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copySelectedRows();
    void exportCsv();
    void exportRefusals();

private:
    mivo::RecordSet *m_rs = nullptr;
    DataGrid *m_grid = nullptr;
};

void TstDataGrid::init()
{
    using mivo::FieldKind;
    m_rs = new mivo::RecordSet(QStringLiteral("qrTeste"),
        { { QStringLiteral("name"), FieldKind::Text, 60 },
            { QStringLiteral("total"), FieldKind::Currency },
            { QStringLiteral("qnt"), FieldKind::Integer } });
    m_rs->open();
    const QList<QVariantList> linhas = { { QStringLiteral("Açaí da Praia"), 1234.5, 3 },
        { QStringLiteral("Bar; \"do\" Zé"), 0.25, QVariant() },
        { QStringLiteral("Pastel\tJuá"), 10.0, 7 } };
    for (const QVariantList &linha : linhas) {
        m_rs->append();
        for (int campo = 0; campo < linha.size(); ++campo)
            if (!linha[campo].isNull())
                m_rs->setValue(campo, linha[campo]);
        m_rs->post();
    }
    auto *modelo = new mivo::RecordSetModel(m_rs, m_rs);
    modelo->setColumns({ { QStringLiteral("name"), QStringLiteral("Restaurante"), 0, {} },
        { QStringLiteral("total"), QStringLiteral("Total"), 0, QStringLiteral("R$ #,##0.00") },
        { QStringLiteral("qnt"), QStringLiteral("Pedidos"), 0, {} } });
    m_grid = new DataGrid;
    m_grid->setModel(modelo);
    m_grid->show();
}

void TstDataGrid::cleanup()
{
    delete m_grid;
    delete m_rs;
}

void TstDataGrid::copySelectedRows()
{
    // Two rows picked apart (a click, then a Ctrl+click): two lines, as shown on screen.
    m_grid->selectRow(0);
    m_grid->selectionModel()->select(
        m_grid->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_grid->copyAction()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
        QStringLiteral("Açaí da Praia\tR$ 1.234,50\t3\nPastel Juá\tR$ 10,00\t7\n"));
}

void TstDataGrid::exportCsv()
{
    mivo::test::ScriptedPrompts prompts;
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("lista.csv"));
    prompts.nextFiles.enqueue(arquivo);
    m_grid->exportAction()->trigger();
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QFile lido(arquivo);
    QVERIFY(lido.open(QIODevice::ReadOnly));
    // A byte order mark, ';' between cells, numbers with a decimal comma and no grouping,
    // a text holding ';' or '"' quoted.
    QCOMPARE(lido.readAll(),
        QByteArray("\xEF\xBB\xBFRestaurante;Total;Pedidos\r\n"
                   "A\xC3\xA7\x61\xC3\xAD da Praia;1234,5;3\r\n"
                   "\"Bar; \"\"do\"\" Z\xC3\xA9\";0,25;\r\n"
                   "Pastel\tJu\xC3\xA1;10;7\r\n"));
}

void TstDataGrid::exportRefusals()
{
    mivo::test::ScriptedPrompts prompts;
    // Cancelled: nothing written, nothing said.
    QVERIFY(!m_grid->exportCsv());
    QVERIFY(prompts.messages.isEmpty());
    // A folder that does not exist: told, not reported as written.
    prompts.nextFiles.enqueue(QStringLiteral("/nonexistent-folder/lista.csv"));
    QVERIFY(!m_grid->exportCsv());
    QCOMPARE(prompts.lastMessage(),
        QStringLiteral("Não foi possível gravar o arquivo /nonexistent-folder/lista.csv"));
    // An empty list has nothing to export.
    m_rs->emptyDataSet();
    QVERIFY(!m_grid->exportCsv());
    QCOMPARE(prompts.lastMessage(), QStringLiteral("Não há linhas para exportar"));
}

QTEST_MAIN(TstDataGrid)
#include "tst_datagrid.moc"
