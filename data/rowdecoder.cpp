/*
 * Turns a JSON answer into Storage rows using simdjson's on-demand parser. The answer is either an
 * array of row objects or a single object. Decoder handles one row at a time: it maps each key to
 * a field through a cache kept by key position and converts each value according to the field's
 * kind. For the keys created_at, data and expiration it also fills the DATAHORA or expiration
 * field from a count of seconds. decodeRows() decodes a complete buffer in one go. RowStream takes
 * the answer in chunks, follows the outer array itself and hands each run of complete rows to the
 * same parser and decoder, so only the not-yet-decoded tail of the answer is held in memory.
 */
#include "rowdecoder.h"

#include "answerbuffer.h"
#include "brconvert.h"
#include "recordstorage.h"
#include "untDM.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Buffers from AnswerBuffer must carry at least simdjson's padding so they can be given to the
// parser as they are.
static_assert(mivo::AnswerBuffer::padding >= simdjson::SIMDJSON_PADDING);

namespace mivo::detail
{

namespace
{

namespace od = simdjson::ondemand;

// Marks keys whose value also feeds another field: DateHour for created_at and data, Expiration
// for expiration.
enum Special : unsigned char { None, DateHour, Expiration };

struct KeySlot {
    // Kept escaped, as it appears between the quotes, so a repeated key is recognized by a byte
    // compare without being unescaped again.
    std::string raw; // the key as written in the answer
    int field = -1;
    Special special = None;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Needs four hex digits before end. It fails without writing when fewer remain or one is not hex;
// "00e9" gives 0xE9.
bool readHex4(const char *s, const char *end, char32_t *out)
{
    if (end - s < 4)
        return false;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(s[i]);
        if (h < 0)
            return false;
        v = (v << 4) | char32_t(h);
    }
    *out = v;
    return true;
}

// Encodes the code point in 1 to 4 UTF-8 bytes: 0xE9 becomes C3 A9, and 0x1F600 takes four bytes.
char *putUtf8(char *d, char32_t cp)
{
    if (cp < 0x80) {
        *d++ = char(cp);
    } else if (cp < 0x800) {
        *d++ = char(0xC0 | (cp >> 6));
        *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = char(0xE0 | (cp >> 12));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    } else {
        *d++ = char(0xF0 | (cp >> 18));
        *d++ = char(0x80 | ((cp >> 12) & 0x3F));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    }
    return d;
}

// JSON string content to UTF-8; never longer than the input.
std::size_t unescape(const char *s, std::size_t n, char *dst)
{
    // The output is never longer than the input, so memmove allows dst to overlap s.
    const char *end = s + n;
    char *d = dst;
    while (s < end) {
        const char *bs = static_cast<const char *>(std::memchr(s, '\\', std::size_t(end - s)));
        if (!bs) {
            std::memmove(d, s, std::size_t(end - s));
            d += end - s;
            break;
        }
        std::memmove(d, s, std::size_t(bs - s));
        d += bs - s;
        s = bs + 1;
        // A backslash at the very end is kept as it is.
        if (s >= end) {
            *d++ = '\\';
            break;
        }
        const char c = *s++;
        switch (c) {
        case 'b':
            *d++ = '\b';
            break;
        case 'f':
            *d++ = '\f';
            break;
        case 'n':
            *d++ = '\n';
            break;
        case 'r':
            *d++ = '\r';
            break;
        case 't':
            *d++ = '\t';
            break;
        case 'u': {
            char32_t cp = 0;
            if (!readHex4(s, end, &cp)) {
                *d++ = '\\';
                *d++ = 'u';
                break;
            }
            s += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                char32_t low = 0;
                if (end - s >= 6 && s[0] == '\\' && s[1] == 'u' && readHex4(s + 2, end, &low)
                    && low >= 0xDC00 && low <= 0xDFFF) {
                    s += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            d = putUtf8(d, cp);
            break;
        }
        default: // \" \\ \/ and anything else: the character itself
            *d++ = c;
            break;
        }
    }
    return std::size_t(d - dst);
}

// Strips characters up to the space at both ends, in place; returns the new length.
std::size_t trimInPlace(char *p, std::size_t n)
{
    std::size_t a = 0, b = n;
    // Every byte up to 0x20 counts as blank, so control characters are trimmed along with spaces.
    // Multibyte UTF-8 bytes are all above 0x20 and stay.
    while (a < b && static_cast<unsigned char>(p[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(p[b - 1]) <= ' ')
        --b;
    if (a > 0)
        std::memmove(p, p + a, b - a);
    return b - a;
}

bool isNullText(const char *p, std::size_t n)
{
    // An empty text and the word null both mean an empty field.
    return n == 0 || (n == 4 && std::memcmp(p, "null", 4) == 0);
}

bool parseInt64(const char *p, std::size_t n, qint64 *out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    // Accepts at most 18 digits, so v stays below 10^18 and cannot overflow qint64. A bare sign or
    // an empty text fails.
    if (i == n || n - i > 18)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

class Decoder
{
public:
    Decoder(const QList<FieldDef> &fields, Storage &out, bool checkRequired)
        : m_fields(fields)
        , m_out(out)
    {
        // Required fields are listed only when checkRequired is set. DATAHORA and expiration are
        // found by name, ignoring case, and the loop does not stop, so the last match wins.
        for (int i = 0; i < fields.size(); ++i) {
            if (checkRequired && fields[i].required)
                m_required.push_back(i);
            if (fields[i].name.compare(QLatin1String("DATAHORA"), Qt::CaseInsensitive) == 0)
                m_dateHour = i;
            if (fields[i].name.compare(QLatin1String("expiration"), Qt::CaseInsensitive) == 0)
                m_expiration = i;
        }
    }

    bool row(od::object object, QString *error);

private:
    const KeySlot &slotFor(std::size_t position, const char *key, std::size_t len);
    bool value(int row, const KeySlot &slot, od::value &v, std::string_view token);
    void assign(int row, int f, const char *p, std::size_t n);
    void assignDayCount(int row, int f, double dayCount);

    const QList<FieldDef> &m_fields;
    Storage &m_out;
    std::vector<int> m_required;
    int m_dateHour = -1;
    int m_expiration = -1;
    std::vector<KeySlot> m_slots; // by position in the row: answers repeat their keys
    // Holds values that cannot go straight to the arena; it is reused between values so its
    // capacity is kept.
    std::string m_scratch;
};

const KeySlot &Decoder::slotFor(std::size_t position, const char *key, std::size_t len)
{
    const std::string_view raw(key, len);
    // The cache hits when the same key sits at the same position as in an earlier row. Any other
    // key rebuilds the slot at that position.
    if (position < m_slots.size() && m_slots[position].raw == raw)
        return m_slots[position];
    KeySlot slot;
    slot.raw.assign(raw);
    std::string name(len, '\0');
    // Unescaping can only shorten the name, so a buffer of the raw length is enough; the result is
    // then trimmed.
    name.resize(unescape(key, len, name.data()));
    name.resize(trimInPlace(name.data(), name.size()));
    const QString qname = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (int i = 0; i < m_fields.size(); ++i) {
        // The first field whose name matches, ignoring case, wins. A key that matches no field
        // keeps -1, and its value is then used only for a special.
        if (m_fields[i].name.compare(qname, Qt::CaseInsensitive) == 0) {
            slot.field = i;
            break;
        }
    }
    // Specials compare the unescaped, trimmed name exactly, case included.
    if (name == "created_at" || name == "data")
        slot.special = DateHour;
    else if (name == "expiration")
        slot.special = Expiration;
    if (position >= m_slots.size())
        m_slots.resize(position + 1);
    m_slots[position] = std::move(slot);
    // The returned reference is valid only until the next slotFor(), which may resize m_slots.
    return m_slots[position];
}

// A value text into a field, converted by the field's kind; refused values leave it empty.
void Decoder::assign(int row, int f, const char *p, std::size_t n)
{
    const FieldDef &def = m_fields[f];
    bool ok = false;
    double v = 0;
    switch (def.kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        m_out.setText(
            row, f, std::string_view(p, def.kind == FieldKind::Text ? utf8Cut(p, n, def.size) : n));
        return;
    case FieldKind::Integer: {
        qint32 i = 0;
        if (br::parseIntegerBytes(p, n, &i))
            m_out.setInteger(row, f, i);
        else
            m_out.setNull(row, f);
        return;
    }
    case FieldKind::Float:
    case FieldKind::Currency:
        // the answer writes decimals with a point; the Brazilian comma is read too
        ok = br::parseFloatBytes(p, n, true, &v);
        break;
    case FieldKind::Date:
        ok = br::parseDateBytes(p, n, &v);
        break;
    case FieldKind::Time:
        // Only the first 8 bytes are parsed, as many as 23:59:59 takes.
        ok = br::parseTimeBytes(p, std::min<std::size_t>(n, 8), &v);
        break;
    case FieldKind::DateTime:
        ok = br::parseDateTimeBytes(p, n, &v);
        break;
    }
    if (ok)
        m_out.setNumber(row, f, v);
    else
        m_out.setNull(row, f);
}

void Decoder::assignDayCount(int row, int f, double dayCount)
{
    // The day count is stored according to the target field's kind. Text fields get the full
    // date-time text, Integer fields are left empty, Date keeps the whole days, Time keeps the
    // fraction, and the other kinds keep the full count.
    switch (m_fields[f].kind) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        const QByteArray text = br::formatDateTime(dayCount).toUtf8();
        assign(row, f, text.constData(), std::size_t(text.size()));
        return;
    }
    case FieldKind::Integer:
        m_out.setNull(row, f);
        return;
    case FieldKind::Date:
        m_out.setNumber(row, f, std::trunc(dayCount));
        return;
    case FieldKind::Time:
        // A count of 43830.75 gives 0.75 for Time and 43830 for Date. fabs keeps the fraction
        // positive for negative counts.
        m_out.setNumber(row, f, std::fabs(dayCount - std::trunc(dayCount)));
        return;
    default:
        m_out.setNumber(row, f, dayCount);
        return;
    }
}

bool Decoder::value(int row, const KeySlot &slot, od::value &v, std::string_view token)
{
    // The raw token can carry whitespace that follows the value, so it is dropped before any
    // comparison.
    while (!token.empty() && static_cast<unsigned char>(token.back()) <= ' ')
        token.remove_suffix(1);
    // Returning false here makes row() fail, and decodeDocument then reports it as a parse error.
    if (token.empty())
        return false;
    const int f = slot.field;
    const char first = token.front();
    // A JSON null empties the field, or is skipped for an unknown key; no special is applied.
    if (first == 'n' && token == "null") {
        if (f >= 0)
            m_out.setNull(row, f);
        return true;
    }
    const char *text = nullptr;
    std::size_t len = 0;
    if (first == '"') {
        // A token that starts with a quote must also end with one.
        if (token.size() < 2 || token.back() != '"')
            return false;
        const char *raw = token.data() + 1;
        const std::size_t rawLen = token.size() - 2;
        // Plain text fields without a special skip the scratch copy. The value is unescaped,
        // trimmed, checked for "null" and cut directly in the arena. Reserving rawLen bytes is
        // enough because unescaping never makes the text longer.
        if (f >= 0 && slot.special == None
            && (m_fields[f].kind == FieldKind::Text || m_fields[f].kind == FieldKind::Memo)) {
            // straight into the record's text arena
            char *dst = m_out.beginText(rawLen);
            std::size_t n = unescape(raw, rawLen, dst);
            n = trimInPlace(dst, n);
            if (isNullText(dst, n))
                n = 0;
            else if (m_fields[f].kind == FieldKind::Text)
                n = utf8Cut(dst, n, m_fields[f].size);
            m_out.commitText(row, f, n);
            return true;
        }
        m_scratch.resize(rawLen);
        len = unescape(raw, rawLen, m_scratch.data());
        len = trimInPlace(m_scratch.data(), len);
        text = m_scratch.data();
    } else if (first == '{' || first == '[') {
        std::string_view whole;
        if (first == '{') {
            od::object o;
            if (v.get_object().get(o) || o.raw_json().get(whole))
                return false;
        } else {
            od::array a;
            if (v.get_array().get(a) || a.raw_json().get(whole))
                return false;
        }
        m_scratch.assign(whole);
        len = trimInPlace(m_scratch.data(), m_scratch.size());
        text = m_scratch.data();
    } else {
        text = token.data(); // a bare number, true or false
        len = token.size();
    }
    // A quoted "null", or a quoted string that is empty or only blanks, also ends as an empty
    // field.
    if (isNullText(text, len)) {
        if (f >= 0)
            m_out.setNull(row, f);
        return true;
    }
    // The field gets the value first, and a special then writes its target from the same text. For
    // the expiration key both are the same field, so the date text replaces what was assigned.
    if (f >= 0)
        assign(row, f, text, len);
    if (slot.special == DateHour && m_dateHour >= 0) {
        qint64 seconds = 0;
        // Only a whole number of seconds is used. It is converted by TDM::UnixParaData and taken
        // as a day count; any other value leaves DATAHORA unchanged.
        if (parseInt64(text, len, &seconds))
            assignDayCount(row, m_dateHour, TDM::UnixParaData(seconds));
    } else if (slot.special == Expiration && m_expiration >= 0) {
        qint64 seconds = 0;
        if (parseInt64(text, len, &seconds)) {
            // The date text of the whole days goes through assign(), so the expiration field
            // converts it according to its own kind.
            const QByteArray date = br::formatDate(std::trunc(TDM::UnixParaData(seconds))).toUtf8();
            assign(row, m_expiration, date.constData(), std::size_t(date.size()));
        }
    }
    return true;
}

bool Decoder::row(od::object object, QString *error)
{
    // The row is appended before any member is read, so every cell starts empty and keys missing
    // from this row leave their fields empty.
    const int row = m_out.appendRow();
    std::size_t position = 0;
    for (auto member : object) {
        od::field field;
        if (std::move(member).get(field) != simdjson::SUCCESS)
            return false;
        // raw() points just past the key's opening quote. The loop finds the closing quote and
        // steps over each escaped character, so keyLen counts the raw, escaped bytes.
        const char *key = field.key().raw();
        std::size_t keyLen = 0;
        while (key[keyLen] != '"')
            keyLen += key[keyLen] == '\\' ? 2 : 1;
        const KeySlot &slot = slotFor(position++, key, keyLen);
        od::value &v = field.value();
        if (!value(row, slot, v, v.raw_json_token()))
            return false;
    }
    // The required check runs after all members, so a required field counts as filled wherever its
    // key appears in the row.
    for (int f : m_required) {
        if (m_out.isNull(row, f)) {
            *error = RecordSet::tr("Campo '%1' deve ter um valor").arg(m_fields[f].name);
            return false;
        }
    }
    return true;
}

QString invalidAnswer(simdjson::error_code code)
{
    return RecordSet::tr("A resposta do serviço de dados não pôde ser lida (%1).")
        .arg(QString::fromLatin1(simdjson::error_message(code)));
}

// One document (an array of row objects, or one object) through a parser and decoder
// that may be reused.
bool decodeDocument(
    od::parser &parser, Decoder &decoder, const char *data, std::size_t size, QString *error)
{
    QString message;
    od::document doc;
    // The padded view claims size + SIMDJSON_PADDING bytes, so the caller must have that many
    // readable bytes from data.
    auto code
        = parser
              .iterate(simdjson::padded_string_view(data, size, size + simdjson::SIMDJSON_PADDING))
              .get(doc);
    od::json_type type;
    if (!code)
        code = doc.type().get(type);
    if (!code) {
        if (type == od::json_type::array) {
            od::array rows;
            code = doc.get_array().get(rows);
            if (!code) {
                for (auto element : rows) {
                    od::object object;
                    code = std::move(element).get_object().get(object);
                    if (code)
                        break;
                    // A row that fails without a message holds a malformed value and is reported
                    // as TAPE_ERROR. A missing required field keeps its own message.
                    if (!decoder.row(object, &message)) {
                        if (message.isEmpty())
                            code = simdjson::TAPE_ERROR;
                        break;
                    }
                }
            }
        } else if (type == od::json_type::object) {
            od::object object;
            code = doc.get_object().get(object);
            if (!code && !decoder.row(object, &message) && message.isEmpty())
                code = simdjson::TAPE_ERROR;
        } else {
            code = simdjson::INCORRECT_TYPE;
        }
    }
    // If current_location still succeeds after the value has been consumed, something follows the
    // value, and it is refused as trailing content.
    if (!code && message.isEmpty()) {
        const char *rest = nullptr;
        if (doc.current_location().get(rest) == simdjson::SUCCESS)
            code = simdjson::TRAILING_CONTENT;
    }
    if (code || !message.isEmpty()) {
        // A decoder message takes precedence over the simdjson code.
        if (error)
            *error = message.isEmpty() ? invalidAnswer(code) : message;
        return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

bool decodeRows(const char *data, std::size_t size, const QList<FieldDef> &fields, Storage &out,
    QString *error, bool checkRequired)
{
    // The parser and decoder are local, so each call starts with an empty key cache.
    od::parser parser;
    Decoder decoder(fields, out, checkRequired);
    return decodeDocument(parser, decoder, data, size, error);
}

// The stream follows the answer's outer array itself (strings, escapes and nesting), so a
// "},{" inside a text never ends a row. The complete rows gathered so far go to the parser
// as one array: the bytes before the first row and after the last are set to '[' and ']'
// for the call and put back. Anything but an array of rows is kept whole and decoded at
// the end, as decodeRows does.
struct RowStream::Impl {
    enum class Shape { Unknown, Array, Whole };
    enum class Expect { FirstRow, Row, CommaOrEnd };

    // Member order matters here: fields is this object's own copy, and decoder keeps references to
    // it and to *rows, so both must be built first.
    explicit Impl(const QList<FieldDef> &f)
        : fields(f)
        , rows(std::make_unique<Storage>(fields))
        , decoder(fields, *rows, true)
    {
    }

    void append(const char *data, std::size_t size);
    void reserve(std::size_t bytes)
    {
        // Leaves room for the data, simdjson's padding and the one ']' that decodeBatch may write
        // at index size. Growth at least doubles the buffer, so appending many chunks stays linear
        // overall.
        const std::size_t needed = bytes + simdjson::SIMDJSON_PADDING + 1;
        if (buf.size() < needed)
            buf.resize(std::max(needed, buf.size() * 2));
    }
    void scan();
    void decodeBatch();
    void fail(const QString &text)
    {
        failed = true;
        message = text;
        // Releases the buffer; the message is kept for finish().
        buf = {};
        size = 0;
    }

    const QList<FieldDef> fields;
    std::unique_ptr<Storage> rows;
    Decoder decoder;
    od::parser parser;
    std::vector<char> buf; // size + padding + 1 at least: the ']' may go just past the end
    std::size_t size = 0;
    std::size_t scanned = 0;
    std::size_t batchStart = 0; // the first undecoded row's '{'; 0 = none yet
    std::size_t rowStart = 0; // the '{' of the row being read
    std::size_t batchEnd = 0; // just past the last complete row
    Shape shape = Shape::Unknown;
    Expect expect = Expect::FirstRow;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool failed = false;
    QString message;
};

void RowStream::Impl::append(const char *data, std::size_t n)
{
    reserve(size + n);
    std::memcpy(buf.data() + size, data, n);
    size += n;
}

void RowStream::Impl::scan()
{
    const char *p = buf.data();
    // Scanning resumes where the previous chunk stopped. inString, escaped and depth carry the
    // state across chunks, so a chunk may end inside a string or right after a backslash.
    std::size_t i = scanned;
    while (i < size && !failed) {
        if (inString) {
            if (escaped) {
                escaped = false;
                ++i;
                continue;
            }
            while (i < size && p[i] != '"' && p[i] != '\\')
                ++i;
            if (i == size)
                break;
            if (p[i] == '\\')
                escaped = true;
            else
                inString = false;
            ++i;
            continue;
        }
        // Inside a row, brackets of either kind only change depth. Returning to depth 1 completes
        // the row, and batchEnd moves just past its closing '}'.
        if (depth >= 2) { // inside a row: only strings and nesting matter
            while (
                i < size && p[i] != '"' && p[i] != '{' && p[i] != '}' && p[i] != '[' && p[i] != ']')
                ++i;
            if (i == size)
                break;
            const char c = p[i++];
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (--depth == 1) {
                batchEnd = i;
                expect = Expect::CommaOrEnd;
            }
            continue;
        }
        const char c = p[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // The first non-blank byte decides the shape. For Whole, feed() never calls scan() again.
        if (shape == Shape::Unknown) {
            if (c != '[') {
                shape = Shape::Whole; // one object or no answer at all: decoded at the end
                return;
            }
            shape = Shape::Array;
            depth = 1;
        } else if (depth == 0) {
            fail(invalidAnswer(simdjson::TRAILING_CONTENT));
            return;
        } else if (c == '{' && expect != Expect::CommaOrEnd) {
            rowStart = i;
            if (batchStart == 0)
                batchStart = i;
            depth = 2;
        } else if (c == ',' && expect == Expect::CommaOrEnd) {
            expect = Expect::Row;
        } else if (c == ']' && expect != Expect::Row) {
            depth = 0;
        } else {
            // Any other byte fails: TAPE_ERROR when a row has just closed (a missing comma),
            // INCORRECT_TYPE when a row was expected, such as a number in the outer array.
            fail(invalidAnswer(
                expect == Expect::CommaOrEnd ? simdjson::TAPE_ERROR : simdjson::INCORRECT_TYPE));
            return;
        }
        ++i;
    }
    scanned = i;
}

void RowStream::Impl::decodeBatch()
{
    // Nothing is decoded until at least one row after batchStart has closed.
    if (failed || batchStart == 0 || batchEnd <= batchStart)
        return;
    // batchStart > 0: the '[' or ',' before the first row is still in the buffer
    char *p = buf.data();
    // Example: with [{"a":1},{"a":2},{"a buffered, batchStart is 1 and batchEnd is 16. Bytes 0 to
    // 16 are parsed as [{"a":1},{"a":2}], with the ',' at 16 turned into ']'. Afterwards ,{"a is
    // kept, scanned drops by 16 and rowStart becomes 1.
    const std::size_t open = batchStart - 1;
    const char before = p[open], after = p[batchEnd];
    p[open] = '[';
    p[batchEnd] = ']';
    QString error;
    const bool ok = decodeDocument(parser, decoder, p + open, batchEnd + 1 - open, &error);
    // The byte at batchEnd must get its original value back, because it becomes the first byte of
    // the kept tail.
    p[open] = before;
    p[batchEnd] = after;
    if (!ok) {
        fail(error);
        return;
    }
    // keep only what follows the last complete row
    std::memmove(p, p + batchEnd, size - batchEnd);
    // Every kept offset shifts down by batchEnd.
    size -= batchEnd;
    scanned -= batchEnd;
    // a row already begun after the batch starts the next one
    batchStart = depth >= 2 ? rowStart - batchEnd : 0;
    // When no row is open, both are 0, and the next '{' starts a new batch.
    rowStart = batchStart;
    batchEnd = 0;
}

RowStream::RowStream(const QList<FieldDef> &fields)
    : d(std::make_unique<Impl>(fields))
{
}

RowStream::~RowStream() = default;

bool RowStream::feed(const char *data, std::size_t size)
{
    if (d->failed)
        return true; // the answer is refused already; the rest is not decoded
    try {
        d->append(data, size);
        if (d->shape != Impl::Shape::Whole) {
            d->scan();
            d->decodeBatch();
        }
    } catch (const std::bad_alloc &) {
        // An allocation failure refuses the answer with an empty message; it is the only case
        // where feed() returns false.
        d->fail(QString());
        return false;
    }
    return true;
}

std::unique_ptr<Storage> RowStream::finish(QString *error)
{
    const auto refuse = [&](const QString &text) {
        if (error)
            *error = text;
        return nullptr;
    };
    if (d->failed)
        return refuse(d->message);
    if (d->shape == Impl::Shape::Array) {
        // An array not yet closed by ']' means the answer was cut short.
        if (d->depth != 0) // cut short
            return refuse(invalidAnswer(simdjson::INCOMPLETE_ARRAY_OR_OBJECT));
        // feed() has already decoded every complete row, so the rows are handed over as they are.
        return std::move(d->rows);
    }
    // For Whole or Unknown the answer was kept whole. reserve() adds the padding that
    // decodeDocument needs before parsing it in one go.
    d->reserve(d->size);
    if (!decodeDocument(d->parser, d->decoder, d->buf.data(), d->size, error))
        return nullptr;
    return std::move(d->rows);
}

} // namespace mivo::detail
