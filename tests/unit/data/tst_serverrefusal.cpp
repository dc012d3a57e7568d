// The wording of a refused statement: MariaDB's error number and the column its message
// names become a sentence the operator reads; unknown refusals stay generic.

#include "recordset.h"
#include "serverrefusal.h"

#include <QtTest>

using mivo::FieldDef;
using mivo::FieldKind;

// Feeds service answers through parseRefusal and then refusalSentence, and checks the operator's
// sentence that comes out, plus the fields one parsed refusal holds.
class TstServerRefusal final : public QObject
{
    Q_OBJECT

private slots:
    void sentence_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("withFields");
        QTest::addColumn<QString>("expected");

        // Builds the service's JSON error answer. A code of 0 leaves the "code" key out, as the
        // service's own refusal row needs. The message is pasted in without escaping, so the test
        // messages must not contain double quotes.
        const auto refusal = [](const char *message, int code) {
            QString json = QStringLiteral("{\"desktopStatus\":\"ERROR\",\"message\":\"%1\"")
                               .arg(QString::fromUtf8(message));
            if (code)
                json += QStringLiteral(",\"code\":%1").arg(code);
            return json + QLatin1Char('}');
        };
        const auto row
            = [](const char *name, const QString &answer, bool withFields, const char *expected) {
                  QTest::newRow(name) << answer << withFields << QString::fromUtf8(expected);
              };
        // The size in "(máx. 100)" comes from the third member of the "name" FieldDef in
        // sentence(). Without the field list the same refusal loses the size suffix.
        row("too long, size known", refusal("Data too long for column 'name' at row 1", 1406), true,
            "Nome: texto longo demais (máx. 100)");
        row("too long, size unknown", refusal("Data too long for column 'name' at row 1", 1406),
            false, "Nome: texto longo demais");
        row("truncated", refusal("Data truncated for column 'cep' at row 1", 1265), true,
            "CEP: valor inválido");
        // The column named in backquotes is fully qualified, database.table.column. The last part,
        // cep, is what gets matched, giving the same sentence as the plain 'cep' form.
        row("strict value, column in backquotes",
            refusal(
                "Incorrect integer value: 'abc' for column `mivo`.`cities`.`cep` at row 1", 1366),
            true, "CEP: valor inválido");
        row("required", refusal("Column 'name' cannot be null", 1048), true,
            "Nome: preenchimento obrigatório");
        row("duplicate", refusal("Duplicate entry 'PIZZA10' for key 'code'", 1062), true,
            "Já existe um registro com o valor \"PIZZA10\".");
        row("foreign data",
            refusal("Cannot delete or update a parent row: a foreign key constraint fails", 1451),
            true, "Este registro é usado por outros dados e não pode ser excluído.");
        row("lost connection", refusal("Lost connection to server during query", 2013), true,
            "A conexão com o banco de dados caiu. Tente de novo.");
        // A column that is not in the field list is shown by its raw name, with no label.
        row("unknown column name kept", refusal("Data too long for column 'xyz' at row 1", 1406),
            true, "xyz: texto longo demais");
        row("other code", refusal("Something else", 1999), true,
            "O banco de dados recusou a operação (erro 1999).");
        // Code 0 means no code was sent. That yields the service's own sentence, not the generic
        // "erro N" one.
        row("the service's own refusal",
            refusal("statement refused: only SELECT, INSERT, UPDATE and DELETE", 0), true,
            "O serviço de dados recusou a operação.");
        // The closing brace is missing, yet the message and the code are still read.
        row("cut answer",
            "{\"desktopStatus\":\"ERROR\",\"message\":\"Data truncated for"
            " column 'cep' at row 1\",\"code\":1265",
            true, "CEP: valor inválido");
    }

    void sentence()
    {
        QFETCH(QString, answer);
        QFETCH(bool, withFields);
        QFETCH(QString, expected);
        // The same two fields serve every row. Only "name" carries a maximum size (100), which is
        // why the size appears only in the Nome rows.
        const QList<FieldDef> cities { { QStringLiteral("name"), FieldKind::Text, 100 },
            { QStringLiteral("cep"), FieldKind::Integer } };
        QCOMPARE(mivo::refusalSentence(mivo::parseRefusal(answer), withFields ? &cities : nullptr),
            expected);
    }

    void messageUnescaped()
    {
        const mivo::ServerRefusal r = mivo::parseRefusal(QStringLiteral(
            "{\"desktopStatus\":\"ERROR\",\"message\":\"Duplicate entry 'S\\u00e3o \\\"X\\\"' "
            "for key 'name'\",\"code\":1062}"));
        QCOMPARE(r.code, 1062);
        QCOMPARE(r.value, QStringLiteral("São \"X\""));
        QCOMPARE(r.message, QStringLiteral("Duplicate entry 'São \"X\"' for key 'name'"));
    }
};

QTEST_GUILESS_MAIN(TstServerRefusal)
#include "tst_serverrefusal.moc"
