// The code page and escape tables both ends use: every byte survives a round trip, the
// undefined bytes follow the one rule, and the escapes are what the row decoder reads.
#include <mivo/cp1252.h>
#include <mivo/jsonescape.h>

#include <QtTest>

class TestCommonText final : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips()
    {
        // Byte 0 is included, so the whole 0..255 range must map to a code point and back to the
        // same byte. A failure names the byte in hex.
        for (unsigned b = 0; b < 256; ++b) {
            const char32_t cp = mivo::cp1252::toUnicode(static_cast<unsigned char>(b));
            unsigned char back = 0;
            QVERIFY2(mivo::cp1252::fromUnicode(cp, back), qPrintable(QString::number(b, 16)));
            QCOMPARE(unsigned(back), b);
        }
    }

    void codePoints_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<int>("byte"); // -1: not in the code page
        QTest::newRow("euro") << 0x20ACu << 0x80;
        QTest::newRow("y diaeresis") << 0x178u << 0x9F;
        QTest::newRow("left double quote") << 0x201Cu << 0x93;
        QTest::newRow("a tilde") << 0xE3u << 0xE3;
        QTest::newRow("no-break space") << 0xA0u << 0xA0;
        // These undefined bytes are expected to map to the code point of the same number, in both
        // directions.
        QTest::newRow("undefined 81") << 0x81u << 0x81;
        QTest::newRow("undefined 8d") << 0x8Du << 0x8D;
        QTest::newRow("undefined 8f") << 0x8Fu << 0x8F;
        QTest::newRow("undefined 90") << 0x90u << 0x90;
        QTest::newRow("undefined 9d") << 0x9Du << 0x9D;
        // C1 controls that the code page gives to other characters have no byte.
        QTest::newRow("C1 80") << 0x80u << -1;
        QTest::newRow("C1 9f") << 0x9Fu << -1;
        QTest::newRow("A macron") << 0x100u << -1;
        QTest::newRow("lone surrogate") << 0xD83Du << -1;
        QTest::newRow("emoji") << 0x1F600u << -1;
    }

    void codePoints()
    {
        QFETCH(uint, codePoint);
        QFETCH(int, byte);
        const char got = mivo::cp1252::encode(codePoint);
        // A negative expectation means the code point has no byte: encode must give the
        // replacement byte, and fromUnicode must refuse it.
        if (byte < 0) {
            QCOMPARE(got, mivo::cp1252::kReplacement);
            unsigned char none = 0;
            QVERIFY(!mivo::cp1252::fromUnicode(codePoint, none));
        } else {
            // For a code point that has a byte, check the mapping both ways. For example, 0x20AC
            // must encode to 0x80 and 0x80 must decode to 0x20AC.
            QCOMPARE(int(static_cast<unsigned char>(got)), byte);
            QCOMPARE(uint(mivo::cp1252::toUnicode(static_cast<unsigned char>(byte))), codePoint);
        }
    }

    // The connector's decoding of a body gives valid UTF-8 with the table's characters.
    void bodyDecodesToUtf8()
    {
        std::string all;
        // Byte 0 is left out of the body. The leading "x" checks that appendAsUtf8 appends to the
        // string instead of replacing it.
        for (unsigned b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        std::string utf8 = "x";
        mivo::cp1252::appendAsUtf8(all, utf8);
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        // One QChar per byte plus the "x" requires every byte to decode to a single UTF-16 unit.
        // Here 255 bytes give a length of 256.
        QCOMPARE(text.size(), qsizetype(all.size() + 1));
        QCOMPARE(text.at(0), QChar('x'));
        for (unsigned b = 1; b < 256; ++b)
            QCOMPARE(uint(text.at(qsizetype(b)).unicode()),
                uint(mivo::cp1252::toUnicode(static_cast<unsigned char>(b))));
    }

    void escapes_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<QByteArray>("escape");
        QTest::newRow("a tilde") << 0xE3u << QByteArray(R"(\u00e3)");
        QTest::newRow("C cedilla") << 0xC7u << QByteArray(R"(\u00c7)");
        QTest::newRow("euro") << 0x20ACu << QByteArray(R"(\u20ac)");
        QTest::newRow("control") << 0x1Fu << QByteArray(R"(\u001f)");
        QTest::newRow("beyond U+FFFF") << 0x1F600u << QByteArray(R"(\ud83d\ude00)");
    }

    void escapes()
    {
        QFETCH(uint, codePoint);
        QFETCH(QByteArray, escape);
        std::string out;
        mivo::jsonescape::appendEscape(codePoint, out);
        QCOMPARE(QByteArray::fromStdString(out), escape);
        // Read back, upper- or lower-case, as JSON spells the first unit.
        char16_t unit = 0;
        QVERIFY(mivo::jsonescape::readUnitEscape(
            escape.toUpper().replace("\\U", "\\u").toStdString(), unit));
        QCOMPARE(uint(unit), codePoint < 0x10000 ? codePoint : 0xD83Du);
    }

    void malformedEscapesAreNotRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("short") << QByteArray(R"(\u00e)");
        QTest::newRow("not hex") << QByteArray(R"(\u00g3)");
        QTest::newRow("no u") << QByteArray(R"(\x00e3)");
        QTest::newRow("empty") << QByteArray();
    }

    void malformedEscapesAreNotRead()
    {
        QFETCH(QByteArray, text);
        char16_t unit = 0;
        // A failed read must report false: three hex digits, a non-hex digit, a letter other than
        // u, and empty input are each refused.
        QVERIFY(!mivo::jsonescape::readUnitEscape(text.toStdString(), unit));
    }

    // The letters the program turns back are letters of the code page, each once.
    void accentedLettersAreCodePageLetters()
    {
        QSet<char16_t> seen;
        for (char16_t letter : mivo::jsonescape::kAccentedLetters) {
            QVERIFY(QChar(letter).isLetter());
            // Only 0xC0..0xFF is allowed, so every listed letter is one byte in the code page. The
            // set catches a letter listed twice.
            QVERIFY(letter >= 0xC0 && letter <= 0xFF);
            QVERIFY(!seen.contains(letter));
            seen.insert(letter);
            QVERIFY(mivo::jsonescape::isAccentedLetter(letter));
        }
        QVERIFY(!mivo::jsonescape::isAccentedLetter(u'a'));
        // 0xD7 lies inside 0xC0..0xFF but is not a letter, so isAccentedLetter must not go by the
        // range alone.
        QVERIFY(!mivo::jsonescape::isAccentedLetter(0xD7)); // multiplication sign
    }
};

QTEST_GUILESS_MAIN(TestCommonText)
#include "tst_common_text.moc"
