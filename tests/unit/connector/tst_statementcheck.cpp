// Which statements the connector lets through, and after which it resets the session.
#include "statementkind.h"

#include <QtTest>

using mivo::connector::StatementCheck;

// The enum must be a registered metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(StatementCheck)

class TestStatementCheck final : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<StatementCheck>("expected");
        const auto ok = StatementCheck::Accepted;
        const auto kind = StatementCheck::RefusedKind;
        const auto catalog = StatementCheck::RefusedCatalog;
        // Only statements whose first word, after blanks and comments, is select, insert, update
        // or delete in any case are accepted. A bracket may follow the keyword directly, but a
        // longer or shorter word is refused.
        QTest::newRow("select") << QByteArray("select * from cities") << ok;
        QTest::newRow("upper case") << QByteArray("SELECT 1") << ok;
        QTest::newRow("insert") << QByteArray("insert into cities values ('a','b','c')") << ok;
        QTest::newRow("update after blanks") << QByteArray(" \t\r\nupdate x set a=1") << ok;
        QTest::newRow("delete") << QByteArray("delete from x") << ok;
        QTest::newRow("comments first") << QByteArray("/* a */# b\n-- c\nselect 1") << ok;
        QTest::newRow("dash comment at end") << QByteArray("select 1 --") << ok;
        QTest::newRow("keyword then bracket") << QByteArray("select(1)") << ok;
        QTest::newRow("longer word") << QByteArray("selection") << kind;
        QTest::newRow("prefix word") << QByteArray("sel 1") << kind;
        // SET, WITH, parenthesised queries and REPLACE are refused even though they read or write
        // data, because only the four keywords count.
        QTest::newRow("set") << QByteArray("set autocommit=0") << kind;
        QTest::newRow("set statement")
            << QByteArray("SET STATEMENT max_statement_time=0 FOR select sleep(9)") << kind;
        QTest::newRow("with") << QByteArray("with a as (select 1) select * from a") << kind;
        QTest::newRow("parenthesised") << QByteArray("(select 1)") << kind;
        QTest::newRow("show") << QByteArray("show grants") << kind;
        QTest::newRow("kill") << QByteArray("kill query 5") << kind;
        QTest::newRow("xa") << QByteArray("xa start 'x'") << kind;
        QTest::newRow("replace") << QByteArray("replace into cities values (1)") << kind;
        // Executable and versioned comments are refused instead of being skipped as comments,
        // since their content would run.
        QTest::newRow("executable comment") << QByteArray("/*!40101 set autocommit=0 */") << kind;
        QTest::newRow("versioned comment") << QByteArray("/*M!100100 select 1 */") << kind;
        // Per these rows, "--" opens a comment only when a blank follows. "--select" has no
        // keyword first, and a statement that is only a comment, an unclosed comment or nothing at
        // all is refused.
        QTest::newRow("two dashes without blank") << QByteArray("--select 1") << kind;
        QTest::newRow("unclosed comment") << QByteArray("/* select 1") << kind;
        QTest::newRow("only a comment") << QByteArray("-- select 1") << kind;
        QTest::newRow("empty") << QByteArray() << kind;
        // Catalog schemas are refused on their own outcome, even after an accepted keyword, and
        // their names match in any case.
        QTest::newRow("process list")
            << QByteArray("select * from information_schema.processlist") << catalog;
        QTest::newRow("performance schema, any case")
            << QByteArray("select * from Performance_Schema.threads") << catalog;
    }

    void kinds()
    {
        QFETCH(QByteArray, sql);
        QFETCH(StatementCheck, expected);
        QCOMPARE(mivo::connector::checkStatement(sql.toStdString()), expected);
        // refusalMessage must be empty exactly for Accepted and give text for every refusal
        // outcome.
        QCOMPARE(mivo::connector::refusalMessage(expected).empty(),
            expected == StatementCheck::Accepted);
    }

    void sessionReset_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<bool>("reset");
        QTest::newRow("plain select")
            << QByteArray("select name from user where id = 'x'") << false;
        QTest::newRow("insert") << QByteArray("insert into cities values ('a','b','c')") << false;
        // Resets are expected after user variables, SELECT INTO a variable, named locks and
        // share-mode locks, all of which outlive the statement in the session.
        QTest::newRow("user variable") << QByteArray("select @n := count(*) from user") << true;
        QTest::newRow("into variable") << QByteArray("select 1 into @x") << true;
        QTest::newRow("named lock") << QByteArray("select GET_LOCK('a', 0)") << true;
        QTest::newRow("share lock") << QByteArray("select 1 from user lock in share mode") << true;
        // Over-cautious, never wrong: an '@' in a value resets as well.
        QTest::newRow("e-mail in a value")
            << QByteArray("update owner set email = 'a@b.c' where id = 'x'") << true;
    }

    void sessionReset()
    {
        QFETCH(QByteArray, sql);
        QFETCH(bool, reset);
        // mayLeaveSessionState is checked on the same text the connector receives, with no parsing
        // of quotes.
        QCOMPARE(mivo::connector::mayLeaveSessionState(sql.toStdString()), reset);
    }
};

QTEST_GUILESS_MAIN(TestStatementCheck)
#include "tst_statementcheck.moc"
