// Decoding the boleto's typeable line: the printed fields, the due date's factor cycle and
// the check digits that tell a mistyped field.
#include "boleto.h"

#include <QTest>

using mivo::BoletoCheckField;

// Tests how a 47-digit typeable line is decoded into a boleto's printed fields, its bar code, its
// value in cents and its due date, with each test slot taking rows from its _data twin. Every
// decode runs against the fixed day kToday, so the due-date factor's cycle gives the same date on
// any run. Single fields are reached by changing one digit with withDigitChanged or by splicing
// pieces of kLine001. The metatype declaration lets a QList<BoletoCheckField> be carried as a
// QTest data column.
Q_DECLARE_METATYPE(QList<BoletoCheckField>)

namespace
{

// Bank 001, currency 9, factor 1000, value 139,00, free field 0000001234567123456789017.
const QString kLine001 = QStringLiteral("00190000090123456712934567890172810000000013900");
// The README's demo line: bank 364, factor 1687, value 139,00.
const QString kLine364 = QStringLiteral("36490000010339401200300012345179416870000013900");
// A fixed reading day. The date chosen for a factor depends on the day the line is read, so using
// the clock would make the results drift with the calendar.
const QDate kToday(2026, 12, 15);

// Returns the line with the digit at a 1-based position raised by one modulo ten, so the digit
// always changes: 4 becomes 5 and 9 becomes 0.
QString withDigitChanged(QString line, int position)
{
    // position - 1 turns the 1-based positions used by the tests into QString's 0-based index.
    const int old = line.at(position - 1).digitValue();
    line[position - 1] = QChar(u'0' + (old + 1) % 10);
    return line;
}

} // namespace

class TestBoleto final : public QObject
{
    Q_OBJECT

private slots:
    void decodesFields_data();
    void decodesFields();
    void ignoresDotsAndBlanks_data();
    void ignoresDotsAndBlanks();
    void refusesOtherLengths_data();
    void refusesOtherLengths();
    void namesWrongCheckDigit_data();
    void namesWrongCheckDigit();
    void valueText_data();
    void valueText();
    void bankNumber_data();
    void bankNumber();
    void dueDateCycle_data();
    void dueDateCycle();
};

// Each row pairs a bare line with every text the decoder must derive from it, including the
// grouped printed form and the rearranged bar code.
void TestBoleto::decodesFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("printedLine");
    QTest::addColumn<QString>("bankNumber");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("beneficiary");
    QTest::addColumn<QString>("ownNumber");
    QTest::addColumn<QString>("documentNumber");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("barCode");

    QTest::newRow("bank 001") << kLine001
                              << "00190.00009 01234.567129 34567.890172 8 10000000013900"
                              << "001-9"
                              << "001.bmp"
                              << "3394/1234567"
                              << "12345671234567890"
                              << "234567890"
                              << "22/02/2025"
                              << "139,00"
                              << "00198100000000139000000001234567123456789017";
    QTest::newRow("demo line") << kLine364
                               << "36490.00001 03394.012003 00012.345179 4 16870000013900"
                               << "364-6"
                               << "364.bmp"
                               << "3394/3394012"
                               << "33940120000012345"
                               << "000012345"
                               << "10/01/2027"
                               << "139,00"
                               << "36494168700000139000000003394012000001234517";
}

void TestBoleto::decodesFields()
{
    QFETCH(QString, line);
    const auto b = mivo::decodeTypeableLine(line, kToday);
    QVERIFY(b.has_value());
    // When the line holds no separators, digits keeps it exactly as given.
    QCOMPARE(b->digits, line);
    QTEST(b->printedLine, "printedLine");
    QTEST(b->bankNumber, "bankNumber");
    QTEST(b->logoFileName, "logo");
    QTEST(b->beneficiaryCode, "beneficiary");
    QTEST(b->ownNumber, "ownNumber");
    QTEST(b->documentNumber, "documentNumber");
    QTEST(b->dueDateText, "due");
    QTEST(b->valueText, "value");
    QTEST(b->barCode, "barCode");
    // kBarCodeLength equals the size of the rows' bar codes, which is 44 digits.
    QCOMPARE(b->barCode.size(), mivo::kBarCodeLength);
    // Bank code and currency digit lead the bar code.
    QCOMPARE(b->barCode.left(4), line.left(4));
    // Both sample lines are consistent, so no check digit may be reported wrong.
    QVERIFY(b->checkDigitsValid());
}

// The rows cover dots with single blanks, doubled blanks with a tab around them, and dashes. Each
// must reduce to the same 47 digits.
void TestBoleto::ignoresDotsAndBlanks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("bare");
    QTest::newRow("printed form") << "00190.00009 01234.567129 34567.890172 8 10000000013900"
                                  << kLine001;
    QTest::newRow("blanks around, double blanks")
        << "  36490.00001  03394.012003 00012.345179 4 16870000013900 \t" << kLine364;
    QTest::newRow("scanner dashes")
        << "36490-00001-03394-012003-00012-345179-4-16870000013900" << kLine364;
}

void TestBoleto::ignoresDotsAndBlanks()
{
    QFETCH(QString, typed);
    QFETCH(QString, bare);
    // typeableLineDigits keeps only the digits. The typed and bare decodes must then agree field
    // by field.
    QCOMPARE(mivo::typeableLineDigits(typed), bare);
    const auto fromTyped = mivo::decodeTypeableLine(typed, kToday);
    const auto fromBare = mivo::decodeTypeableLine(bare, kToday);
    QVERIFY(fromTyped && fromBare);
    QCOMPARE(fromTyped->printedLine, fromBare->printedLine);
    QCOMPARE(fromTyped->barCode, fromBare->barCode);
    QCOMPARE(fromTyped->valueCents, fromBare->valueCents);
    QCOMPARE(fromTyped->dueDate, fromBare->dueDate);
    QVERIFY(fromTyped->checkDigitsValid());
}

// Only text that has 47 digits once separators are stripped may decode. The 44-digit bar code is
// refused, and the last row is the printed form one value digit short.
void TestBoleto::refusesOtherLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("46 digits") << kLine001.left(46);
    QTest::newRow("48 digits") << kLine001 + u'0';
    QTest::newRow("the 44-digit bar code") << "00198100000000139000000001234567123456789017";
    QTest::newRow("46 digits and dots") << "00190.00009 01234.567129 34567.890172 8 1000000001390";
}

void TestBoleto::refusesOtherLengths()
{
    QFETCH(QString, text);
    QVERIFY(!mivo::decodeTypeableLine(text, kToday).has_value());
}

// position is 1-based into kLine364. The expected list is compared element by element, so it must
// follow the decoder's order, with fields before the bar code.
void TestBoleto::namesWrongCheckDigit_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<BoletoCheckField>>("wrong");
    // A check digit itself mistyped names only its field.
    QTest::newRow("digit of field 1") << 10 << QList { BoletoCheckField::Field1 };
    QTest::newRow("digit of field 2") << 21 << QList { BoletoCheckField::Field2 };
    QTest::newRow("digit of field 3") << 32 << QList { BoletoCheckField::Field3 };
    // Position 33 is the general check digit, the one printed alone between field 3 and the
    // factor.
    QTest::newRow("general digit") << 33 << QList { BoletoCheckField::BarCode };
    // A data digit breaks its field and the bar code's general digit.
    QTest::newRow("free field in field 2")
        << 15 << QList { BoletoCheckField::Field2, BoletoCheckField::BarCode };
    QTest::newRow("bank code") << 2
                               << QList { BoletoCheckField::Field1, BoletoCheckField::BarCode };
    // Factor and value are covered by the general digit only.
    QTest::newRow("value") << 45 << QList { BoletoCheckField::BarCode };
    // Positions 34 to 37 hold the factor and 38 to 47 the value, which are the same ranges the
    // due-date and value tests splice into.
    QTest::newRow("factor") << 35 << QList { BoletoCheckField::BarCode };
}

void TestBoleto::namesWrongCheckDigit()
{
    QFETCH(int, position);
    QFETCH(QList<BoletoCheckField>, wrong);
    const auto b = mivo::decodeTypeableLine(withDigitChanged(kLine364, position), kToday);
    QVERIFY2(b.has_value(), "a wrong check digit is decoded all the same");
    QCOMPARE(b->wrongCheckDigits, wrong);
    QVERIFY(!b->checkDigitsValid());
    // The bar code is still rebuilt at full length from the altered digits.
    QCOMPARE(b->barCode.size(), mivo::kBarCodeLength);
}

// valueDigits replaces the last ten digits of the line. The text uses a decimal comma with no
// thousands grouping, and cents is the ten digits read as one integer.
void TestBoleto::valueText_data()
{
    QTest::addColumn<QString>("valueDigits");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("139,00") << "0000013900"
                            << "139,00" << qint64(13900);
    QTest::newRow("cents only") << "0000000005"
                                << "0,05" << qint64(5);
    QTest::newRow("zero") << "0000000000"
                          << "0,00" << qint64(0);
    QTest::newRow("no grouping") << "0000123456"
                                 << "1234,56" << qint64(123456);
    // Ten nines is the top of the field: 9999999999 cents, printed as 99999999,99.
    QTest::newRow("largest") << "9999999999"
                             << "99999999,99" << qint64(9999999999);
}

void TestBoleto::valueText()
{
    QFETCH(QString, valueDigits);
    // kLine001.left(37) keeps everything up to the end of the factor, so only the value changes.
    // Decoding does not require the check digits to hold, so the spliced line still decodes.
    const auto b = mivo::decodeTypeableLine(kLine001.left(37) + valueDigits, kToday);
    QVERIFY(b.has_value());
    QTEST(b->valueText, "text");
    QTEST(b->valueCents, "cents");
}

// Each row gives a bank code and its single check digit. By their names, the last two rows are the
// cases where the computed result is 10 or 11, which prints as 0.
void TestBoleto::bankNumber_data()
{
    QTest::addColumn<QString>("bank");
    QTest::addColumn<int>("digit");
    QTest::newRow("001") << "001" << 9;
    QTest::newRow("033") << "033" << 7;
    QTest::newRow("237") << "237" << 2;
    QTest::newRow("341") << "341" << 7;
    QTest::newRow("104: remainder 1 gives 10, printed 0") << "104" << 0;
    QTest::newRow("031: remainder 0 gives 11, printed 0") << "031" << 0;
}

void TestBoleto::bankNumber()
{
    QFETCH(QString, bank);
    QFETCH(int, digit);
    QCOMPARE(mivo::bankCheckDigit(bank), digit);
    // The printed bank number follows the line's bank code, whatever the other digits say.
    const auto b = mivo::decodeTypeableLine(bank + kLine001.mid(3), kToday);
    QVERIFY(b.has_value());
    QCOMPARE(b->bankNumber, bank + u'-' + QString::number(digit));
    // The logo file name is the three-digit bank code followed by .bmp.
    QCOMPARE(b->logoFileName, bank + QStringLiteral(".bmp"));
}

// A factor repeats every 9000 days, and the expected date is the one nearest today, with a tie
// going to the later date. For example, 1687 read on 15/12/2026 lies 687 days after 22/02/2025,
// which gives 10/01/2027.
void TestBoleto::dueDateCycle_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("due");
    QTest::newRow("1000 read in 2010") << 1000 << QDate(2010, 1, 1) << QDate(2000, 7, 3);
    QTest::newRow("1000 read now") << 1000 << kToday << QDate(2025, 2, 22);
    QTest::newRow("1000 on its own day") << 1000 << QDate(2025, 2, 22) << QDate(2025, 2, 22);
    // 9999 ends the cycle on the day before 1000 starts it again, which is 21/02/2025.
    QTest::newRow("9999 read the day after") << 9999 << QDate(2025, 2, 22) << QDate(2025, 2, 21);
    QTest::newRow("9999 read in 2024") << 9999 << QDate(2024, 6, 1) << QDate(2025, 2, 21);
    QTest::newRow("1001 read before the restart")
        << 1001 << QDate(2025, 2, 1) << QDate(2025, 2, 23);
    // 9000 read on 01/03/2025 falls 8000 days after 03/07/2000, on 29/05/2022. That is nearer than
    // the same factor in the next cycle.
    QTest::newRow("9000 read after the restart") << 9000 << QDate(2025, 3, 1) << QDate(2022, 5, 29);
    QTest::newRow("1687 read now") << 1687 << kToday << QDate(2027, 1, 10);
    // Halfway between 03/07/2000 and 22/02/2025 both are 4500 days away: the later wins.
    QTest::newRow("tie") << 1000 << QDate(2012, 10, 28) << QDate(2025, 2, 22);
    QTest::newRow("day before the tie") << 1000 << QDate(2012, 10, 27) << QDate(2000, 7, 3);
    // Factor 0 gives an invalid QDate, and the decoder then leaves dueDateText empty.
    QTest::newRow("0000: no due date") << 0 << kToday << QDate();
}

void TestBoleto::dueDateCycle()
{
    QFETCH(int, factor);
    QFETCH(QDate, today);
    QFETCH(QDate, due);
    QCOMPARE(mivo::dueDateForFactor(factor, today), due);

    // The factor is zero-padded to four digits, so 0 becomes 0000, and then spliced over positions
    // 34 to 37.
    const QString line = kLine001.left(33)
        + QStringLiteral("%1").arg(factor, 4, 10, QLatin1Char('0')) + kLine001.mid(37);
    const auto b = mivo::decodeTypeableLine(line, today);
    QVERIFY(b.has_value());
    QCOMPARE(b->dueFactor, factor);
    QCOMPARE(b->dueDate, due);
    QCOMPARE(
        b->dueDateText, due.isValid() ? due.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

QTEST_GUILESS_MAIN(TestBoleto)
#include "tst_boleto.moc"
