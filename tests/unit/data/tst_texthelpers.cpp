// Explode, the text helpers and the small helpers every form uses.
#include "helpers.h"
#include "settings.h"
#include "stringcollection.h"
#include "untConecta.h"
#include "untDM.h"

#include <QRegularExpression>
#include <QTest>

using namespace mivo;

// Checks TfrmConecta's splitting and encoding, the TStringCollection helpers, SQL quoting, money
// text, MD5 digests, the salted password digest and record IDs.
class TestTextHelpers final : public QObject
{
    Q_OBJECT

private slots:
    // Explode splits only on the exact separator and trims each piece. An empty input gives no
    // pieces. A separator at the end adds no empty piece, but one at the start or two in a row do.
    // So "},{a" gives ["", "a"], and "},{" alone gives [""].
    void explode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("no separator") << " abc " << QStringList({ "abc" });
        QTest::newRow("spaced separator does not split")
            << "[{a} , {b}]" << QStringList({ "[{a} , {b}]" });
        QTest::newRow("two sides trimmed")
            << "[{\"a\":1} },{ \"b\":2}]" << QStringList({ "[{\"a\":1}", "\"b\":2}]" });
        QTest::newRow("separator alone") << "},{" << QStringList({ "" });
        QTest::newRow("separator at the end") << "a},{" << QStringList({ "a" });
        QTest::newRow("separator at the start") << "},{a" << QStringList({ "", "a" });
        QTest::newRow("two in a row") << "a},{},{b" << QStringList({ "a", "", "b" });
        QTest::newRow("one character") << "x" << QStringList({ "x" });
        QTest::newRow("control characters trimmed") << "\ta\r\n},{b\n" << QStringList({ "a", "b" });
    }

    void explode()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(TfrmConecta::Explode(text, QStringLiteral("},{")), pieces);
    }

    // Each row names a helper, its arguments as strings and the expected result as text. In the
    // PosFrom and PosWord rows, positions are 1-based and 0 means not found.
    void helpers_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Upper accents") << "Upper" << QStringList({ "ação é" }) << "AÇÃO É";
        QTest::newRow("Lower accents") << "Lower" << QStringList({ "ÁGUA Ç" }) << "água ç";
        // PosFrom takes (needle, text, start, ignore case). "b" in "abcb" from 1 gives 2, and from
        // 3 gives 4. Start 0 acts as 1. A start past the end, or an empty needle, gives 0.
        QTest::newRow("PosFrom") << "PosFrom" << QStringList({ "b", "abcb", "1", "0" }) << "2";
        QTest::newRow("PosFrom start")
            << "PosFrom" << QStringList({ "b", "abcb", "3", "0" }) << "4";
        QTest::newRow("PosFrom zero start")
            << "PosFrom" << QStringList({ "a", "abc", "0", "0" }) << "1";
        QTest::newRow("PosFrom beyond")
            << "PosFrom" << QStringList({ "a", "abc", "9", "0" }) << "0";
        QTest::newRow("PosFrom case") << "PosFrom" << QStringList({ "B", "abc", "1", "0" }) << "0";
        QTest::newRow("PosFrom ignore case")
            << "PosFrom" << QStringList({ "B", "abc", "1", "1" }) << "2";
        QTest::newRow("PosFrom empty") << "PosFrom" << QStringList({ "", "abc", "1", "0" }) << "0";
        QTest::newRow("PosWord") << "PosWord" << QStringList({ "error", "an error here", "1", " " })
                                 << "4";
        // PosWord accepts only whole words bounded by the delimiter or by the ends of the text.
        // "err" inside "errors" is skipped, so the answer is 8.
        QTest::newRow("PosWord inside a word")
            << "PosWord" << QStringList({ "err", "errors err", "1", " " }) << "8";
        QTest::newRow("PosWord at the ends")
            << "PosWord" << QStringList({ "ab", "ab", "1", " " }) << "1";
        QTest::newRow("PosWord other delimiter")
            << "PosWord" << QStringList({ "b", "a;b;c", "1", ";" }) << "3";
        QTest::newRow("PosWord none") << "PosWord" << QStringList({ "b", "abc", "1", " " }) << "0";
        // ContainsWord ignores case. A word wrapped in double quotes does not count, as the quoted
        // row shows.
        QTest::newRow("ContainsWord")
            << "ContainsWord" << QStringList({ "error", "An ERROR here" }) << "1";
        QTest::newRow("ContainsWord quoted")
            << "ContainsWord" << QStringList({ "error", "{\"error\":1}" }) << "0";
        QTest::newRow("ContainsWord end")
            << "ContainsWord" << QStringList({ "error", "fatal error" }) << "1";
        QTest::newRow("TrimBelow") << "TrimBelow" << QStringList({ " \t a b \r\n" }) << "a b";
        QTest::newRow("TrimBelow nothing left") << "TrimBelow" << QStringList({ " \n " }) << "";
        QTest::newRow("KeepChars")
            << "KeepChars" << QStringList({ "(11) 9876-5432", "0123456789" }) << "1198765432";
        QTest::newRow("CountChars") << "CountChars" << QStringList({ "a|b|c", "|" }) << "2";
        // ReplaceAll takes (find, replacement, text). It makes one pass and does not rescan the
        // replacement, so "a" to "aa" in "aXa" gives "aaXaa". An empty find leaves the text
        // unchanged.
        QTest::newRow("ReplaceAll")
            << "ReplaceAll" << QStringList({ ",\"", "|\"", "a,\"b,\"c" }) << "a|\"b|\"c";
        QTest::newRow("ReplaceAll never again")
            << "ReplaceAll" << QStringList({ "a", "aa", "aXa" }) << "aaXaa";
        QTest::newRow("ReplaceAll case sensitive")
            << "ReplaceAll" << QStringList({ "A", "b", "aA" }) << "ab";
        QTest::newRow("ReplaceAll empty find")
            << "ReplaceAll" << QStringList({ "", "x", "abc" }) << "abc";
        QTest::newRow("ReplaceChars")
            << "ReplaceChars" << QStringList({ "a-b_c", "-_", " " }) << "a b c";
        // RemoveAll repeats until nothing is left to remove. Removing "}," from "}},," leaves
        // "},", which is removed as well, giving "".
        QTest::newRow("RemoveAll formed again")
            << "RemoveAll" << QStringList({ "},", "}},," }) << "";
        QTest::newRow("RemoveAll") << "RemoveAll" << QStringList({ "{", "{a{b" }) << "ab";
        QTest::newRow("RemoveAll empty") << "RemoveAll" << QStringList({ "", "ab" }) << "ab";
        // CopyText takes (text, 1-based start, count). Start 0 is treated as 1, a start past the
        // end or a count of 0 gives "", and a count that is too long is cut at the end.
        QTest::newRow("CopyText") << "CopyText" << QStringList({ "abcdef", "2", "3" }) << "bcd";
        QTest::newRow("CopyText low start")
            << "CopyText" << QStringList({ "abcdef", "0", "2" }) << "ab";
        QTest::newRow("CopyText beyond") << "CopyText" << QStringList({ "abc", "4", "2" }) << "";
        QTest::newRow("CopyText no count") << "CopyText" << QStringList({ "abc", "1", "0" }) << "";
        QTest::newRow("CopyText long count")
            << "CopyText" << QStringList({ "abc", "2", "99" }) << "bc";
    }

    void helpers()
    {
        QFETCH(QString, helper);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // SC() returns one shared instance, which oneInstance checks by comparing addresses.
        const TStringCollection &sc = SC();
        QString got;
        // value(i) yields an empty string for a missing argument instead of failing.
        const auto a = [&](int i) { return args.value(i); };
        if (helper == QLatin1String("Upper"))
            got = sc.Upper(a(0));
        else if (helper == QLatin1String("Lower"))
            got = sc.Lower(a(0));
        else if (helper == QLatin1String("PosFrom"))
            got = QString::number(sc.PosFrom(a(0), a(1), a(2).toInt(), a(3) == QLatin1String("1")));
        else if (helper == QLatin1String("PosWord"))
            got = QString::number(sc.PosWord(a(0), a(1), a(2).toInt(), a(3)));
        else if (helper == QLatin1String("ContainsWord"))
            got = QString::number(int(sc.ContainsWord(a(0), a(1))));
        else if (helper == QLatin1String("TrimBelow"))
            got = sc.TrimBelow(a(0));
        else if (helper == QLatin1String("KeepChars"))
            got = sc.KeepChars(a(0), a(1));
        else if (helper == QLatin1String("CountChars"))
            got = QString::number(sc.CountChars(a(0), a(1)));
        else if (helper == QLatin1String("ReplaceAll"))
            got = sc.ReplaceAll(a(0), a(1), a(2));
        else if (helper == QLatin1String("ReplaceChars"))
            got = sc.ReplaceChars(a(0), a(1), a(2).at(0));
        else if (helper == QLatin1String("RemoveAll"))
            got = sc.RemoveAll(a(0), a(1));
        else if (helper == QLatin1String("CopyText"))
            got = sc.CopyText(a(0), a(1).toInt(), a(2).toInt());
        else
            QFAIL("unknown helper");
        QCOMPARE(got, expected);
    }

    void oneInstance() { QCOMPARE(&SC(), &SC()); }

    // QuotedSQL wraps the text in single quotes and doubles each inner quote. Backslashes are left
    // untouched, so a\'b becomes 'a\''b'.
    void quotedSql_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc"
                               << "'abc'";
        QTest::newRow("quote doubled") << "O'Brien"
                                       << "'O''Brien'";
        QTest::newRow("only quotes") << "''"
                                     << "''''''";
        QTest::newRow("backslash untouched") << "a\\'b"
                                             << "'a\\''b'";
        QTest::newRow("empty") << ""
                               << "''";
    }

    void quotedSql()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QuotedSQL(text), expected);
    }

    // formatarValor uses a dot, drops trailing zeros and the decimal point for whole numbers, and
    // has no thousands separator. 0.1 + 0.2 must come out as "0.3", not as the binary rounding
    // error.
    void moneyText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half") << 7.5 << "7.5";
        QTest::newRow("whole") << 10.0 << "10";
        QTest::newRow("quarter") << 0.25 << "0.25";
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative") << -3.75 << "-3.75";
        QTest::newRow("large") << 1234567.89 << "1234567.89";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void moneyText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatarValor(value), expected);
    }

    // Digests are 32 lowercase hex digits. As the row names say, each accented character is hashed
    // as "?".
    void md5_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "abc"
                               << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("accent hashed as ?") << "ã"
                                            << "d1457b72c3fb323a2671125aef3eab5d";
        QTest::newRow("inside text") << "aéb"
                                     << "0166d849f21a9d699d896ea2a79a375f";
    }

    void md5()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(MD5Hex(text), expected);
    }

    // The salts go into the shared settings() before GerarHashSenha runs, since the digest reads
    // them. They stay set for the rest of the run.
    void passwordDigest()
    {
        settings().setSalts(QString(32, QLatin1Char('0')), QString(32, QLatin1Char('1')),
            QString(32, QLatin1Char('a')));
        TDM dm(nullptr);
        // md5(md5(salt1 + md5(p) + salt2) + salt3), computed independently
        QCOMPARE(dm.GerarHashSenha(QStringLiteral("segredo")),
            QStringLiteral("724a8def18614c9aeb971fd2f33157f2"));
    }

    // NovoID gives an uppercase GUID in 8-4-4-4-12 form, without braces, and two calls in a row
    // must differ.
    void recordIds()
    {
        const QRegularExpression form(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        const QString a = NovoID(), b = NovoID();
        QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != b);
    }

    // Characters outside the code page become one "?" each. This includes a lone surrogate, and a
    // character outside the basic plane also yields a single "?" even though it takes two UTF-16
    // units.
    void windows1252Body_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("latin") << "São é" << QByteArray("S\xe3o \xe9");
        QTest::newRow("euro and quotes") << "€ “x”" << QByteArray("\x80 \x93x\x94");
        QTest::newRow("unmappable") << "a\u4e2db" << QByteArray("a?b");
        // The five bytes the page leaves undefined carry the C1 controls both ways, as the
        // connector reads them: a stored U+0081 written back stays U+0081.
        QTest::newRow("undefined bytes")
            << "\u0081\u008d\u008f\u0090\u009d" << QByteArray("\x81\x8d\x8f\x90\x9d");
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD800)) + QLatin1Char('z') << QByteArray("?z");
        QTest::newRow("outside the plane") << "x\U0001F600y" << QByteArray("x?y");
    }

    void windows1252Body()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TfrmConecta::toWindows1252(text), bytes);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
