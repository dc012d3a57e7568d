/*
 * Holds a named table of typed records in a Storage and walks it one current record at a time.
 * While browsing, reads go to the stored rows; append and edit open a one-row buffer that post
 * copies back and cancel drops. A sort by index fields keeps m_order, physical row numbers by
 * logical position, read through physicalRow; without sort fields it stays empty and positions are
 * physical rows. Each change to rows, order or state is announced by paired signals, so views can
 * follow, and setCurrent reports cursor moves.
 */
#include "recordset.h"

#include "brconvert.h"
#include "recordstorage.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace mivo
{

using detail::Storage;

namespace
{

// Day numbers of Date, Time and DateTime fields count from this date; the fraction of a number is
// the time of day.
const QDate &epochDate()
{
    static const QDate d(1899, 12, 30);
    return d;
}

// Every kind but Text and Memo is stored as a number and compared by value.
bool isNumberKind(FieldKind k)
{
    return k != FieldKind::Text && k != FieldKind::Memo;
}

// Accent- and case-free form of a code point of the Latin-1 range, for ordering.
char32_t fold(char32_t c)
{
    // ASCII only lowers A to Z; code points from 0x80 to 0xBF and above 0xFF pass unchanged.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c < 0xC0 || c > 0xFF)
        return c;
    // One entry per code point from 0xC0 to 0xFF, indexed by c - 0xC0; the two literals join into
    // 64 entries.
    static const char table[] = "aaaaaaaceeeeiiiidnooooo\xd7ouuuuy\xfes"
                                "aaaaaaaceeeeiiiidnooooo\xf7ouuuuy\xfey";
    const unsigned char f = static_cast<unsigned char>(table[c - 0xC0]);
    return f;
}

// Decodes one UTF-8 sequence and advances p past it; the lead byte alone sets the count of
// continuation bytes, and a sequence cut short at end yields what was read. Example: bytes C3 A9
// give (0x03 << 6) | 0x29 = 0xE9.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> extra);
    while (extra-- > 0 && p < end)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

// Alphabetical order for Portuguese names whatever the locale: letters first compared
// without case and accents, then byte by byte so equal-looking names keep a fixed order.
int compareText(std::string_view a, std::string_view b)
{
    auto pa = reinterpret_cast<const unsigned char *>(a.data());
    auto pb = reinterpret_cast<const unsigned char *>(b.data());
    const auto ea = pa + a.size(), eb = pb + b.size();
    while (pa < ea && pb < eb) {
        // Two ASCII bytes need no decoding.
        if (*pa < 0x80 && *pb < 0x80) {
            const char32_t fa = fold(*pa++), fb = fold(*pb++);
            if (fa != fb)
                return fa < fb ? -1 : 1;
            continue;
        }
        // Otherwise each side decodes a whole code point, so a two-byte letter on one side meets a
        // one-byte letter on the other as single characters.
        const char32_t fa = fold(nextCodePoint(pa, ea)), fb = fold(nextCodePoint(pb, eb));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // One text ran out while everything so far folded equal: the shorter one comes first.
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    // Same folded characters: the raw bytes break the tie, so texts that differ only in case or
    // accents still get a strict order and compare equal only when identical.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// The first 16 folded characters as two big-endian numbers, ordered as compareText
// orders the texts: a character beyond Latin-1 fills the rest with 0xFF, so two texts that
// differ only from there on get the same key and are compared in full.
struct PrefixKey {
    std::uint64_t high = 0, low = 0;
    bool operator==(const PrefixKey &o) const { return high == o.high && low == o.low; }
    bool operator<(const PrefixKey &o) const
    {
        return high != o.high ? high < o.high : low < o.low;
    }
};

// Example: "Ab" puts 0x61 and 0x62, then fourteen zero bytes, giving high = 0x6162000000000000 and
// low = 0; zero padding puts a shorter text before its longer extensions.
PrefixKey prefixKey(std::string_view text)
{
    auto p = reinterpret_cast<const unsigned char *>(text.data());
    const auto end = p + text.size();
    PrefixKey key;
    int n = 0;
    const auto put = [&](std::uint64_t byte) {
        // The first eight characters fill high and the next eight low, each shifted in from the
        // right so earlier characters weigh more.
        std::uint64_t &part = n < 8 ? key.high : key.low;
        part = (part << 8) | byte;
        ++n;
    };
    while (n < 16 && p < end) {
        const char32_t c = fold(*p < 0x80 ? char32_t(*p++) : nextCodePoint(p, end));
        // A folded value above 0xFE cannot fit in a byte; filling with 0xFF gives every text
        // sharing the characters so far the same key, leaving the order to lessRows.
        if (c > 0xFE) {
            while (n < 16)
                put(0xFF);
            return key;
        }
        put(c);
    }
    while (n < 16)
        put(0);
    return key;
}

double timeOf(const QTime &t)
{
    // Fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5.
    return t.msecsSinceStartOfDay() / 86400000.0;
}

double daysOf(const QDate &d)
{
    return double(epochDate().daysTo(d));
}

QDate dateOf(double days)
{
    // The whole part is the day count, cut toward zero, so -1.25 lands one day before epochDate.
    return epochDate().addDays(qint64(std::trunc(days)));
}

QTime clockOf(double days)
{
    // Only the fraction's magnitude counts, so a negative number still gives a time of day: -1.25
    // gives 0.25 * 86400000 = 21600000 ms, 06:00; rounding that reaches a whole day is held at the
    // last millisecond.
    qint64 ms = std::llround(std::fabs(days - std::trunc(days)) * 86400000.0);
    if (ms >= 86400000)
        ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

// Typed value of one cell: QString for texts, the stored integer, a double, or QDate, QTime or
// QDateTime for the day-number kinds; a null cell or negative row gives an invalid QVariant.
QVariant cellValue(const Storage &s, int row, int f)
{
    if (row < 0 || s.isNull(row, f))
        return {};
    switch (s.kind(f)) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const std::string_view t = s.text(row, f);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    case FieldKind::Integer:
        return s.integer(row, f);
    case FieldKind::Float:
    case FieldKind::Currency:
        return s.number(row, f);
    case FieldKind::Date:
        return dateOf(s.number(row, f));
    case FieldKind::Time:
        return clockOf(s.number(row, f));
    case FieldKind::DateTime: {
        const double d = s.number(row, f);
        return QDateTime(dateOf(d), clockOf(d));
    }
    }
    return {};
}

// Display text of one cell; numbers and dates go through the br formatting helpers, and null gives
// an empty text.
QString cellText(const Storage &s, int row, int f)
{
    if (row < 0 || s.isNull(row, f))
        return {};
    switch (s.kind(f)) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const std::string_view t = s.text(row, f);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    case FieldKind::Integer:
        return QString::number(s.integer(row, f));
    case FieldKind::Float:
    case FieldKind::Currency:
        return br::formatFloat(s.number(row, f));
    case FieldKind::Date:
        return br::formatDate(s.number(row, f));
    case FieldKind::Time:
        return br::formatTime(s.number(row, f));
    case FieldKind::DateTime:
        return br::formatDateTime(s.number(row, f));
    }
    return {};
}

// Numeric value of one cell; a text is read first as a number, then as a date-time day count, and
// anything that parses as neither, like null, gives 0.
double cellNumber(const Storage &s, int row, int f)
{
    if (row < 0 || s.isNull(row, f))
        return 0;
    switch (s.kind(f)) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const std::string_view t = s.text(row, f);
        double v = 0;
        if (br::parseFloatBytes(t.data(), t.size(), false, &v))
            return v;
        if (br::parseDateTimeBytes(t.data(), t.size(), &v))
            return v;
        return 0;
    }
    case FieldKind::Integer:
        return s.integer(row, f);
    default:
        return s.number(row, f);
    }
}

} // namespace

// The field list is kept both here, for names and kinds, and in the Storage built from it.
RecordSet::RecordSet(const QString &name, const QList<FieldDef> &fields, QObject *parent)
    : QObject(parent)
    , m_fields(fields)
    , m_rows(std::make_unique<Storage>(fields))
{
    setObjectName(name);
}

RecordSet::~RecordSet() = default;

// Case-insensitive linear search; the first match wins and -1 means no such field, which callers
// below turn into a failure or a default.
int RecordSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- life cycle

void RecordSet::open()
{
    // Opening only sets the flag and lets views reload; rows come from adoptRows or append.
    if (m_open)
        return;
    emit aboutToReset();
    m_open = true;
    emit dataReset();
}

void RecordSet::close()
{
    // Rows are dropped before the flag changes, so views see two resets: one emptying, one
    // closing.
    emptyDataSet();
    emit aboutToReset();
    m_open = false;
    emit dataReset();
}

void RecordSet::emptyDataSet()
{
    // A pending insert or edit is discarded first, since its buffer belongs to the old contents.
    cancel();
    emit aboutToReset();
    m_rows->clearRows();
    m_order.clear();
    m_eof = m_bof = true;
    emit dataReset();
    // Forced, so listeners hear of the empty position even when the cursor was already -1.
    setCurrent(-1, true);
}

// Takes ownership of the new rows and replaces every old one; the current sort is rebuilt before
// views reload, and the cursor goes to the first record, or to -1 when there is none.
void RecordSet::adoptRows(std::unique_ptr<Storage> rows)
{
    cancel();
    emit aboutToReset();
    m_rows = std::move(rows);
    m_open = true;
    applyIndex();
    emit dataReset();
    m_eof = recordCount() == 0;
    m_bof = true;
    setCurrent(m_eof ? -1 : 0, true);
}

// ---------------------------------------------------------------- editing

bool RecordSet::append()
{
    // A pending edit must post before a new record starts; if it is refused, no new record is
    // begun.
    if (m_state != State::Browse && !post())
        return false;
    m_open = true;
    // The new record lives in a one-row buffer until post; the stored rows are untouched
    // meanwhile.
    m_buffer = std::make_unique<Storage>(m_fields);
    m_buffer->appendRow();
    m_state = State::Insert;
    emit stateChanged();
    return true;
}

bool RecordSet::edit()
{
    // Already editing or inserting: nothing to start, and the open buffer is kept.
    if (m_state != State::Browse)
        return true;
    if (m_current < 0)
        return false;
    m_buffer = std::make_unique<Storage>(m_fields);
    m_buffer->appendRow();
    // The buffer starts as a copy of the current record so unchanged fields survive post.
    m_buffer->copyRow(*m_rows, physicalRow(m_current), 0);
    m_state = State::Edit;
    emit stateChanged();
    return true;
}

bool RecordSet::post()
{
    if (m_state == State::Browse)
        return true;
    // The first required field left null stops the post with state and buffer intact and lastError
    // set, so the caller can fill it and post again.
    for (int f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].required && m_buffer->isNull(0, f)) {
            m_lastError = tr("Campo '%1' deve ter um valor").arg(m_fields[f].name);
            return false;
        }
    }
    const bool ordered = !m_sortFields.empty();
    if (m_state == State::Insert) {
        // Without a sort, the new record goes at the end, announced before the row is added.
        int pos = m_rows->rowCount();
        if (!ordered)
            emit rowsAboutToBeInserted(pos, pos);
        // The row is appended physically in both cases; with a sort only its place in m_order
        // decides its position.
        const int phys = m_rows->appendRow();
        m_rows->copyRow(*m_buffer, 0, phys);
        if (ordered) {
            // the new physical row is not in the order yet, so views still read the old rows
            pos = insertPosition(phys);
            emit rowsAboutToBeInserted(pos, pos);
            m_order.insert(m_order.begin() + pos, phys);
        }
        // State returns to Browse before rowsInserted so listeners reading the record see the
        // stored row, not the buffer.
        m_state = State::Browse;
        m_buffer.reset();
        emit rowsInserted(pos, pos);
        m_eof = m_bof = false;
        setCurrent(pos, true);
    } else {
        const int old = m_current;
        const int phys = physicalRow(old);
        m_rows->copyRow(*m_buffer, 0, phys);
        m_state = State::Browse;
        m_buffer.reset();
        // With a sort, the edited record may have to move to keep the order. Example: values 10,
        // 20, 30, 40 with row 1 changed to 35 give pos 2, and the order becomes 10, 30, 35, 40.
        const int pos = ordered ? movedPosition(old, phys) : old;
        // m_order is erased and reinserted between the move signals, so views see the record leave
        // old and arrive at pos.
        if (pos != old) {
            emit rowAboutToMove(old, pos);
            m_order.erase(m_order.begin() + old);
            m_order.insert(m_order.begin() + pos, phys);
            emit rowMoved(old, pos);
        }
        emit rowChanged(pos);
        // currentChanged fires only when the record moved; otherwise the logical position is
        // unchanged.
        setCurrent(pos, pos != old);
    }
    emit stateChanged();
    return true;
}

void RecordSet::cancel()
{
    if (m_state == State::Browse)
        return;
    m_state = State::Browse;
    m_buffer.reset();
    emit stateChanged();
}

bool RecordSet::remove()
{
    // Any pending edit is dropped first; removal works on the stored current record.
    cancel();
    if (m_current < 0)
        return false;
    const int row = m_current;
    const int phys = physicalRow(row);
    emit rowAboutToBeRemoved(row);
    m_rows->removeRow(phys);
    // Removing a physical row shifts every later physical number down by one, so m_order is
    // patched in place instead of resorted.
    if (!m_order.empty()) {
        m_order.erase(m_order.begin() + row);
        for (int &p : m_order) {
            if (p > phys)
                --p;
        }
    }
    emit rowRemoved(row);
    const int count = recordCount();
    // Removing the last record leaves the cursor on the new last one with EOF set; removing any
    // other keeps the position, now holding the next record. Example: 3 records, remove row 2,
    // count 2, current 1, EOF true.
    m_eof = count == 0 || (row >= count);
    setCurrent(count == 0 ? -1 : std::min(row, count - 1), true);
    return true;
}

// ---------------------------------------------------------------- navigation

void RecordSet::first()
{
    // Every move posts a pending edit first; a refused post keeps the cursor where it is.
    if (m_state != State::Browse && !post())
        return;
    const int count = recordCount();
    m_bof = true;
    m_eof = count == 0;
    setCurrent(count == 0 ? -1 : 0);
}

void RecordSet::last()
{
    if (m_state != State::Browse && !post())
        return;
    const int count = recordCount();
    m_eof = true;
    m_bof = count == 0;
    // With no records this sets -1.
    setCurrent(count - 1);
}

void RecordSet::next()
{
    if (m_state != State::Browse && !post())
        return;
    // On the last record the cursor stays and only EOF is set.
    if (m_current + 1 < recordCount()) {
        m_bof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void RecordSet::prior()
{
    if (m_state != State::Browse && !post())
        return;
    // On the first record the cursor stays and only BOF is set.
    if (m_current > 0) {
        m_eof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

int RecordSet::recordCount() const
{
    return m_rows->rowCount();
}

// Bounds are checked before posting, so an out-of-range row leaves a pending edit open.
bool RecordSet::setRecNo(int row)
{
    if (row < 0 || row >= recordCount())
        return false;
    if (m_state != State::Browse && !post())
        return false;
    m_eof = m_bof = false;
    setCurrent(row);
    return true;
}

// Emits only on a real change unless forced; the forced form follows resets and moves, where the
// number can stay the same while the record differs.
void RecordSet::setCurrent(int row, bool forceSignal)
{
    if (row == m_current && !forceSignal)
        return;
    m_current = row;
    emit currentChanged(row);
}

// Searches logical rows from the first and stops at the first match, which becomes current; an
// unknown field, a refused post or no match leave the cursor unchanged and return false.
bool RecordSet::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    if (m_state != State::Browse && !post())
        return false;
    const int count = recordCount();
    const FieldKind kind = m_fields[f].kind;
    const auto found = [&](int row) {
        m_eof = m_bof = false;
        setCurrent(row);
        return true;
    };
    // A null value finds the first null cell of the field.
    if (value.isNull()) {
        for (int row = 0; row < count; ++row) {
            if (m_rows->isNull(physicalRow(row), f))
                return found(row);
        }
        return false;
    }
    // Text and Memo: exact byte comparison when no option is set, else a walk code point by code
    // point.
    if (!isNumberKind(kind)) {
        const QString needle = value.toString();
        const QByteArray bytes = needle.toUtf8();
        const std::string_view exact(bytes.constData(), std::size_t(bytes.size()));
        // compared code point by code point in place: no text is built per record
        std::u32string wanted;
        // With caseInsensitive both sides are case folded per code point; partialKey accepts a
        // record that starts with the needle.
        for (char32_t c : needle.toUcs4())
            wanted += options.caseInsensitive ? QChar::toCaseFolded(c) : c;
        for (int row = 0; row < count; ++row) {
            const std::string_view t = m_rows->text(physicalRow(row), f);
            // A record with an empty stored text never matches here.
            if (t.empty())
                continue;
            if (!options.partialKey && !options.caseInsensitive) {
                if (t == exact)
                    return found(row);
                continue;
            }
            auto p = reinterpret_cast<const unsigned char *>(t.data());
            const auto end = p + t.size();
            std::size_t i = 0;
            bool same = true;
            while (p < end && i < wanted.size()) {
                char32_t c = nextCodePoint(p, end);
                if (options.caseInsensitive)
                    c = QChar::toCaseFolded(c);
                if (c != wanted[i++]) {
                    same = false;
                    break;
                }
            }
            // The whole needle must have matched; without partialKey the record text must also end
            // there, so "Ana" does not find "Anabela".
            if (same && i == wanted.size() && (options.partialKey || p == end))
                return found(row);
        }
        return false;
    }
    // numbers and dates compare by value
    double target = 0;
    bool ok = false;
    const int type = value.typeId();
    // A text needle is parsed with the rules of the field's kind; a failed parse means no search.
    if (type == QMetaType::QString) {
        const QString s = value.toString();
        switch (kind) {
        case FieldKind::Integer: {
            qint32 i = 0;
            ok = br::parseInteger(s, &i);
            target = i;
            break;
        }
        case FieldKind::Float:
        case FieldKind::Currency:
            ok = br::parseFloat(s, &target);
            break;
        case FieldKind::Date:
            ok = br::parseDate(s, &target);
            break;
        case FieldKind::Time:
            ok = br::parseTime(s, &target);
            break;
        default:
            ok = br::parseDateTime(s, &target);
            break;
        }
    } else if (type == QMetaType::QDate) {
        // Dates and times become the same day numbers as the stored values.
        target = daysOf(value.toDate());
        ok = true;
    } else if (type == QMetaType::QTime) {
        target = timeOf(value.toTime());
        ok = true;
    } else if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        target = daysOf(dt.date()) + timeOf(dt.time());
        ok = true;
    } else {
        // Any other type is converted to a number; a failed conversion returns false.
        target = value.toDouble(&ok);
    }
    if (!ok)
        return false;
    for (int row = 0; row < count; ++row) {
        const int phys = physicalRow(row);
        if (m_rows->isNull(phys, f))
            continue;
        const double v = kind == FieldKind::Integer ? double(m_rows->integer(phys, f))
                                                    : m_rows->number(phys, f);
        // Day-number kinds match within half a millisecond, absorbing rounding in the day
        // fraction; other numbers must be exactly equal.
        const bool equal
            = (kind == FieldKind::Date || kind == FieldKind::Time || kind == FieldKind::DateTime)
            ? std::fabs(v - target) < 0.5 / 86400000.0
            : v == target;
        if (equal)
            return found(row);
    }
    return false;
}

// ---------------------------------------------------------------- order

void RecordSet::setIndexFieldNames(const QString &fields)
{
    // A pending edit is posted if possible, otherwise dropped, since the new order is built from
    // stored rows only.
    if (m_state != State::Browse && !post())
        cancel();
    m_indexName.clear();
    m_indexFields = fields;
    m_sortFields.clear();
    // Names are separated by ';' and trimmed; unknown names are skipped silently, so a list with
    // none known leaves the set unsorted.
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int f = fieldIndex(name.trimmed());
        if (f >= 0)
            m_sortFields.push_back(f);
    }
    // The current record is remembered by physical row so the cursor follows it into the new
    // order.
    const int phys = m_current >= 0 ? physicalRow(m_current) : -1;
    emit aboutToReset();
    applyIndex();
    emit dataReset();
    int row = -1;
    if (phys >= 0) {
        row = phys;
        // Linear search for the record's new logical position; without a sort the physical row is
        // the position.
        if (!m_order.empty())
            row = int(std::find(m_order.begin(), m_order.end(), phys) - m_order.begin());
    }
    setCurrent(row, true);
}

// Replaces the fields of an index whose name matches without case, else adds one; nothing is
// applied until setIndexName.
void RecordSet::addIndex(const QString &name, const QString &fields)
{
    for (auto &index : m_namedIndexes) {
        if (index.first.compare(name, Qt::CaseInsensitive) == 0) {
            index.second = fields;
            return;
        }
    }
    m_namedIndexes.append({ name, fields });
}

void RecordSet::setIndexName(const QString &name)
{
    QString fields;
    for (const auto &index : m_namedIndexes) {
        if (index.first.compare(name, Qt::CaseInsensitive) == 0)
            fields = index.second;
    }
    // An unknown name leaves fields empty, which clears the sort and m_indexName.
    setIndexFieldNames(fields);
    // setIndexFieldNames stored the field list; clearing it keeps m_indexFields and m_indexName
    // from both being set.
    m_indexFields.clear();
    m_indexName = fields.isEmpty() ? QString() : name;
}

// Rebuilds m_order from scratch over the stored rows; an empty sort leaves it empty, which
// physicalRow reads as identity.
void RecordSet::applyIndex()
{
    m_order.clear();
    if (m_sortFields.empty())
        return;
    const int count = m_rows->rowCount();
    // Rows fetched with the same "order by" arrive in order already: one pass over the
    // neighbours settles that without sorting (and keeps equal records as fetched).
    bool inOrder = true;
    // If no row sorts before its predecessor, the identity order is already correct.
    for (int row = 1; row < count && inOrder; ++row)
        inOrder = !lessRows(row, row - 1);
    if (inOrder) {
        m_order.resize(std::size_t(count));
        std::iota(m_order.begin(), m_order.end(), 0);
        return;
    }
    // Sorting a million names by their texts alone is slow (a cache miss per comparison):
    // the first characters of the first text field, folded as compareText folds them, go
    // into an integer key that settles most comparisons; ties fall back to the records.
    struct Entry {
        PrefixKey key;
        int row;
    };
    // Only the first sort field gets a prefix key, and only when it is a text; for other kinds
    // every key stays zero and lessRows decides.
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    const int first = m_sortFields.front();
    const bool textKey = !isNumberKind(m_fields[first].kind);
    for (int row = 0; row < count; ++row) {
        Entry &e = entries[std::size_t(row)];
        e.row = row;
        if (textKey)
            e.key = prefixKey(m_rows->text(row, first));
    }
    std::sort(entries.begin(), entries.end(), [this](const Entry &a, const Entry &b) {
        // Keys that differ decide alone; equal keys fall back to all sort fields and then to the
        // physical row, giving a strict order.
        if (!(a.key == b.key))
            return a.key < b.key;
        if (lessRows(a.row, b.row))
            return true;
        if (lessRows(b.row, a.row))
            return false;
        return a.row < b.row; // keeps the fetched order among equal records
    });
    m_order.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_order[std::size_t(i)] = entries[std::size_t(i)].row;
}

// Position after every record that sorts equal or lower, so a new record follows its equals;
// physical must not be in m_order yet.
int RecordSet::insertPosition(int physical) const
{
    const auto it = std::upper_bound(
        m_order.begin(), m_order.end(), physical, [this](int a, int b) { return lessRows(a, b); });
    return int(it - m_order.begin());
}

// Where the record at `row` belongs after an edit: the rest of the order is still sorted.
int RecordSet::movedPosition(int row, int physical) const
{
    const auto less = [this](int a, int b) { return lessRows(a, b); };
    // The part before the old place is searched first: if the record now sorts before some of it,
    // that is its new position. Example: values 10, 20, 30, 40 with row 2 changed to 15 give 1.
    const auto left = std::upper_bound(m_order.begin(), m_order.begin() + row, physical, less);
    if (left != m_order.begin() + row)
        return int(left - m_order.begin());
    // not before its old place: look after it (stay when equal to the next ones)
    const auto right = std::lower_bound(m_order.begin() + row + 1, m_order.end(), physical, less);
    // lower_bound finds the first later record not less than it; minus one because erasing the old
    // place shifts everything after it left.
    return int(right - m_order.begin()) - 1;
}

// Compares two physical rows field by field in sort order; a null sorts before any value, two
// nulls count as equal, and texts use compareText.
bool RecordSet::lessRows(int a, int b) const
{
    for (int f : m_sortFields) {
        const bool na = m_rows->isNull(a, f), nb = m_rows->isNull(b, f);
        if (na || nb) {
            if (na != nb)
                return na;
            continue;
        }
        const FieldKind kind = m_fields[f].kind;
        if (!isNumberKind(kind)) {
            const int c = compareText(m_rows->text(a, f), m_rows->text(b, f));
            if (c != 0)
                return c < 0;
            continue;
        }
        const double va = kind == FieldKind::Integer ? m_rows->integer(a, f) : m_rows->number(a, f);
        const double vb = kind == FieldKind::Integer ? m_rows->integer(b, f) : m_rows->number(b, f);
        if (va != vb)
            return va < vb;
    }
    return false;
}

// Maps a logical position to a physical row; the position must be in range when m_order is set.
int RecordSet::physicalRow(int row) const
{
    return m_order.empty() ? row : m_order[std::size_t(row)];
}

// ---------------------------------------------------------------- field access

const Storage &RecordSet::readStore() const
{
    // While inserting or editing, reads come from buffer row 0, so field getters show unposted
    // changes.
    return m_state == State::Browse ? *m_rows : *m_buffer;
}

int RecordSet::readRow() const
{
    if (m_state != State::Browse)
        return 0;
    return m_current < 0 ? -1 : physicalRow(m_current);
}

QVariant RecordSet::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QVariant RecordSet::value(int field) const
{
    if (field < 0 || field >= fieldCount())
        return {};
    return cellValue(readStore(), readRow(), field);
}

QString RecordSet::asString(const QString &field) const
{
    return asString(fieldIndex(field));
}

QString RecordSet::asString(int field) const
{
    if (field < 0 || field >= fieldCount())
        return {};
    return cellText(readStore(), readRow(), field);
}

qint64 RecordSet::asInteger(const QString &field) const
{
    const int f = fieldIndex(field);
    // Null or unknown field gives 0; a text is parsed as an integer, other numbers are rounded to
    // the nearest whole.
    if (f < 0 || isNull(f))
        return 0;
    const Storage &s = readStore();
    const int row = readRow();
    switch (m_fields[f].kind) {
    case FieldKind::Integer:
        return s.integer(row, f);
    case FieldKind::Text:
    case FieldKind::Memo: {
        const std::string_view t = s.text(row, f);
        qint32 v = 0;
        return br::parseIntegerBytes(t.data(), t.size(), &v) ? v : 0;
    }
    default:
        return std::llround(s.number(row, f));
    }
}

double RecordSet::asFloat(const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        return 0;
    return cellNumber(readStore(), readRow(), f);
}

double RecordSet::asDateTime(const QString &field) const
{
    // A day-number field already holds the date-time number, so this is asFloat.
    return asFloat(field);
}

bool RecordSet::isNull(const QString &field) const
{
    return isNull(fieldIndex(field));
}

bool RecordSet::isNull(int field) const
{
    // An out-of-range field or no current record counts as null.
    if (field < 0 || field >= fieldCount())
        return true;
    const int row = readRow();
    return row < 0 || readStore().isNull(row, field);
}

// Writes need an open insert or edit; otherwise lastError names the set and nothing is written.
bool RecordSet::checkWritable(int field)
{
    if (field < 0 || field >= fieldCount()) {
        m_lastError = tr("Campo inexistente em %1").arg(objectName());
        return false;
    }
    if (m_state == State::Browse) {
        m_lastError = tr("%1 não está em edição").arg(objectName());
        return false;
    }
    return true;
}

bool RecordSet::setAsString(const QString &field, const QString &text)
{
    return setAsString(fieldIndex(field), text);
}

bool RecordSet::setAsString(int field, const QString &text)
{
    if (!checkWritable(field))
        return false;
    Storage &s = *m_buffer;
    const FieldDef &def = m_fields[field];
    // An empty text stores null for every kind.
    if (text.isEmpty()) {
        s.setNull(0, field);
        return true;
    }
    bool ok = false;
    double v = 0;
    switch (def.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const QByteArray bytes = text.toUtf8();
        // Text is cut by detail::utf8Cut against the field size before storing; Memo keeps the
        // whole text.
        const std::size_t len = def.kind == FieldKind::Text
            ? detail::utf8Cut(bytes.constData(), std::size_t(bytes.size()), def.size)
            : std::size_t(bytes.size());
        s.setText(0, field, std::string_view(bytes.constData(), len));
        return true;
    }
    case FieldKind::Integer: {
        qint32 i = 0;
        if (br::parseInteger(text, &i)) {
            s.setInteger(0, field, i);
            return true;
        }
        break;
    }
    case FieldKind::Float:
    case FieldKind::Currency:
        ok = br::parseFloat(text, &v);
        break;
    case FieldKind::Date:
        ok = br::parseDate(text, &v);
        break;
    case FieldKind::Time:
        ok = br::parseTime(text, &v);
        break;
    case FieldKind::DateTime:
        ok = br::parseDateTime(text, &v);
        break;
    }
    if (ok) {
        s.setNumber(0, field, v);
        return true;
    }
    // A text that does not parse also clears the field, so the old value does not linger.
    s.setNull(0, field);
    m_lastError = tr("'%1' não é um valor válido para o campo '%2'").arg(text, def.name);
    return false;
}

bool RecordSet::setValue(const QString &field, const QVariant &value)
{
    return setValue(fieldIndex(field), value);
}

bool RecordSet::setValue(int field, const QVariant &value)
{
    if (!checkWritable(field))
        return false;
    if (value.isNull()) {
        m_buffer->setNull(0, field);
        return true;
    }
    const FieldKind kind = m_fields[field].kind;
    const int type = value.typeId();
    // Text fields and string values go through setAsString, so parsing rules stay in one place.
    if (!isNumberKind(kind) || type == QMetaType::QString)
        return setAsString(field, value.toString());
    Storage &s = *m_buffer;
    bool ok = false;
    double v = 0;
    if (type == QMetaType::QDate) {
        v = daysOf(value.toDate());
        ok = value.toDate().isValid();
    } else if (type == QMetaType::QTime) {
        v = timeOf(value.toTime());
        ok = value.toTime().isValid();
    } else if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        ok = dt.isValid();
        // A date-time given to a Time field keeps only its time, to a Date field only its day
        // count, and to a DateTime field both.
        v = kind == FieldKind::Time ? timeOf(dt.time()) : daysOf(dt.date());
        if (kind == FieldKind::DateTime)
            v += timeOf(dt.time());
    } else {
        v = value.toDouble(&ok);
        // Infinite and NaN numbers are refused.
        ok = ok && std::isfinite(v);
    }
    if (ok) {
        switch (kind) {
        case FieldKind::Integer:
            // Integers take only whole values within the qint32 range: 2.5 or 3e9 fail.
            if (v != std::trunc(v) || v < INT32_MIN || v > INT32_MAX) {
                ok = false;
                break;
            }
            s.setInteger(0, field, qint32(v));
            return true;
        case FieldKind::Date:
            // Date keeps whole days and Time only the fraction's magnitude, as dateOf and clockOf
            // read them.
            v = std::trunc(v);
            break;
        case FieldKind::Time:
            v = std::fabs(v - std::trunc(v));
            break;
        default:
            break;
        }
    }
    if (!ok) {
        s.setNull(0, field);
        m_lastError = tr("Valor inválido para o campo '%1'").arg(m_fields[field].name);
        return false;
    }
    s.setNumber(0, field, v);
    return true;
}

bool RecordSet::setAsInteger(const QString &field, qint64 value)
{
    // Goes through setValue, so a text field gets the number as text and an Integer field checks
    // the range.
    return setValue(fieldIndex(field), QVariant(value));
}

bool RecordSet::setAsFloat(const QString &field, double value)
{
    const int f = fieldIndex(field);
    // Text fields get the number in the br format rather than QVariant's own conversion.
    if (f >= 0 && !isNumberKind(m_fields[f].kind))
        return setAsString(f, br::formatFloat(value));
    return setValue(f, QVariant(value));
}

bool RecordSet::setAsDateTime(const QString &field, double dayCount)
{
    const int f = fieldIndex(field);
    if (f >= 0 && !isNumberKind(m_fields[f].kind))
        return setAsString(f, br::formatDateTime(dayCount));
    return setValue(f, QVariant(dayCount));
}

void RecordSet::clear(const QString &field)
{
    const int f = fieldIndex(field);
    if (checkWritable(f))
        m_buffer->setNull(0, f);
}

// ---------------------------------------------------------------- any row

QVariant RecordSet::valueAt(int row, int field) const
{
    // The At readers ignore the edit buffer and the cursor: they read stored rows by logical
    // position.
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    return cellValue(*m_rows, physicalRow(row), field);
}

QString RecordSet::textAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    return cellText(*m_rows, physicalRow(row), field);
}

bool RecordSet::isNullAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return true;
    return m_rows->isNull(physicalRow(row), field);
}

double RecordSet::numberAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return 0;
    return cellNumber(*m_rows, physicalRow(row), field);
}

// Copies a row of another Storage into a new record and posts it; a refused post cancels it,
// leaving lastError set and no record added.
bool RecordSet::appendFrom(const Storage &rows, int row)
{
    if (!append())
        return false;
    m_buffer->copyRow(rows, row, 0);
    if (post())
        return true;
    cancel();
    return false;
}

} // namespace mivo
