// Decode benchmark: connector answers shaped like the customers lookup (name, phone,
// enabled, id) decoded into a record set, against simdjson's own parse of the same bytes.
//   mivo-bench-decode [ROWS...]     (default 10000 100000 1000000)
#include "answerbuffer.h"
#include "recordset.h"
#include "untConecta.h"
#include "untDM.h"

#include <QCoreApplication>
#include <QFile>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace mivo;

namespace
{

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a wall-clock change during a run cannot skew a timing; the result is
// fractional milliseconds.
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// VmHWM (peak resident memory) in bytes.
long long peakBytes()
{
    // The status line reads like "VmHWM:   12345 kB": mid(6) drops the tag, trimmed gives "12345
    // kB", and the first space-separated token times 1024 gives 12641280 bytes. An unreadable file
    // yields -1.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    // Reached when no VmHWM line exists, so callers see -1 and print a negative peak.
    return -1;
}

// Starts a new peak measurement from the current resident size (Linux 4.0+).
bool resetPeak()
{
    // Returns true only when the file opens and exactly one byte is written; main uses a false
    // result to label the peak as covering the whole process.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Customers as the lookup lists them; accents written \u00XX as the connector does.
void makeAnswer(int rows, AnswerBuffer &out)
{
    static const char *const first[]
        = { "Jos\\u00e9", "Jo\\u00e3o", "Maria", "Ana", "Concei\\u00e7\\u00e3o", "Ant\\u00f4nio",
              "Lu\\u00eds", "M\\u00e1rcia", "Sebasti\\u00e3o", "L\\u00facia", "In\\u00eas",
              "Andr\\u00e9", "Let\\u00edcia", "Caio", "Fab\\u00edola", "Ot\\u00e1vio" };
    static const char *const last[] = { "da Silva", "Ara\\u00fajo", "Sim\\u00f5es",
        "Magalh\\u00e3es", "Pe\\u00e7anha", "S\\u00e1", "Gon\\u00e7alves", "Ribeiro",
        "Concei\\u00e7\\u00e3o", "Brand\\u00e3o", "Falc\\u00e3o", "Souza" };
    out.clear();
    // Sized up front from a per-row estimate of 112 bytes plus a little for the brackets, so
    // building a million rows avoids repeated growth.
    out.reserve(std::size_t(rows) * 112 + 16);
    std::string row;
    out.append("[", 1);
    // A fixed seed and xorshift steps (13, 7, 17) give the same sequence every run, so each row
    // count always produces byte-identical answers.
    unsigned long long seed = 0x9E3779B97F4A7C15ull;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // The rows are written into buf and appended with the returned n as the length, so a formatted
    // row must fit in 256 bytes.
    char buf[256];
    // Only rows after the first get a leading comma, so the array holds commas only between
    // objects; zero rows gives "[]".
    for (int i = 0; i < rows; ++i) {
        const unsigned long long a = next(), b = next();
        // Bits of a pick the first name (a % 16), two surnames (bits 8 and 16), an area code from
        // 11 to 90 and the phone digits, so a phone looks like "(11) 91234-5678". enabled is 0
        // only when the low four bits of b are all zero, about one row in sixteen. The id is hex
        // groups of 8-4-4-4-12 digits taken from a and b.
        const int n = std::snprintf(buf, sizeof buf,
            "%s{\"name\":\"%s %s %s\",\"phone\":\"(%02d) 9%04d-%04d\",\"enabled\":%d,"
            "\"id\":\"%08llX-%04llX-%04llX-%04llX-%012llX\"}",
            i ? "," : "", first[a % 16], last[(a >> 8) % 12], last[(a >> 16) % 12],
            int(11 + (a >> 24) % 80), int((a >> 32) % 10000), int((a >> 44) % 10000),
            int((b & 15) != 0), (b >> 32) & 0xFFFFFFFFull, (b >> 16) & 0xFFFF, (a >> 48) & 0xFFFF,
            b & 0xFFFF, (a ^ b) & 0xFFFFFFFFFFFFull);
        out.append(buf, std::size_t(n));
    }
    out.append("]", 1);
}

// The floor: simdjson's On-Demand parse of the same bytes, reading every key and value
// (strings unescaped, numbers converted), with nothing kept.
bool simdjsonWalk(const AnswerBuffer &answer, std::size_t *checksum)
{
    namespace od = simdjson::ondemand;
    // A fresh parser per call, so every timed run includes setting it up, just as the decode
    // starts from scratch each time.
    od::parser parser;
    od::document doc;
    // The view's capacity claims SIMDJSON_PADDING readable bytes past the end of the answer, so
    // the AnswerBuffer must really have that room. Any parse error makes the whole walk return
    // false.
    if (parser
            .iterate(simdjson::padded_string_view(
                answer.data(), answer.size(), answer.size() + simdjson::SIMDJSON_PADDING))
            .get(doc))
        return false;
    od::array rows;
    if (doc.get_array().get(rows))
        return false;
    // Key lengths, string lengths and truncated numbers are summed into the checksum, so the
    // parsed values are used and the work cannot be dropped.
    std::size_t sum = 0;
    for (auto element : rows) {
        od::object object;
        // On-Demand values can be consumed only once, hence the moves out of element and member.
        if (std::move(element).get_object().get(object))
            return false;
        for (auto member : object) {
            od::field field;
            if (std::move(member).get(field))
                return false;
            std::string_view key;
            if (field.unescaped_key().get(key))
                return false;
            sum += key.size();
            od::value v = field.value();
            od::json_type type;
            if (v.type().get(type))
                return false;
            // Strings are unescaped by get_string; numbers (here only enabled, 0 or 1) go through
            // get_double; anything else is at least checked for null.
            if (type == od::json_type::string) {
                std::string_view s;
                if (v.get_string().get(s))
                    return false;
                sum += s.size();
            } else if (type == od::json_type::number) {
                double d;
                if (v.get_double().get(d))
                    return false;
                sum += std::size_t(d);
            } else {
                bool isNull = false;
                if (v.is_null().get(isNull))
                    return false;
            }
        }
    }
    *checksum = sum;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication is created first so that arguments() and the Qt objects below are
    // available.
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    // Every argument after the program name must be a positive integer; a single bad one prints
    // the usage and exits with 2.
    for (const QString &a : app.arguments().mid(1)) {
        bool ok = false;
        const int n = a.toInt(&ok);
        if (!ok || n <= 0) {
            std::fprintf(stderr, "usage: mivo-bench-decode [ROWS...]\n");
            return 2;
        }
        sizes << n;
    }
    if (sizes.isEmpty())
        sizes = { 10000, 100000, 1000000 };
    // Sorted ascending, so the table prints from the smallest answer to the largest.
    std::sort(sizes.begin(), sizes.end());

    // Only the decode of an in-memory answer is timed (TratarResposta); the connector is needed
    // only to construct TDM.
    TfrmConecta conecta;
    TDM dm(&conecta);
    // The four fields match the JSON keys that makeAnswer writes; phone is sized 45 and the texts
    // 255.
    RecordSet customers(QStringLiteral("qrCustomers"),
        { { QStringLiteral("name"), FieldKind::Text, 255 },
            { QStringLiteral("phone"), FieldKind::Text, 45 },
            { QStringLiteral("enabled"), FieldKind::Integer },
            { QStringLiteral("id"), FieldKind::Text, 255, true } });
    const int runs = 5;
    // Probed once: the result decides the header note and whether each decode resets the peak.
    const bool canReset = resetPeak();

    std::printf(
        "Decode of customer lookup answers (name, phone, enabled, id), best of %d runs\n", runs);
    std::printf("floor = simdjson On-Demand parse of the same bytes reading every value; "
                "peak = VmHWM during our decode%s\n\n",
        canReset ? "" : " (whole process: clear_refs not available)");
    std::printf("%9s %11s %12s %11s %7s %10s %12s\n", "rows", "answer MB", "simdjson ms",
        "decode ms", "ratio", "peak MB", "peak/answer");
    bool ok = true;
    for (int rows : sizes) {
        AnswerBuffer answer;
        makeAnswer(rows, answer);
        // Start at 1e100 so the first measured run always becomes the minimum.
        double floorMs = 1e100, decodeMs = 1e100;
        std::size_t checksum = 0;
        long long peak = -1;
        // alternating, so a busy machine slows both sides alike
        for (int r = 0; r < runs; ++r) {
            auto t0 = Clock::now();
            // The simdjson walk must succeed; if it cannot parse the generated answer nothing
            // below is meaningful, so the program exits with 1.
            if (!simdjsonWalk(answer, &checksum)) {
                std::fprintf(stderr, "simdjson could not parse the answer\n");
                return 1;
            }
            floorMs = std::min(floorMs, msSince(t0));

            // Each decode starts from an empty record set, so recordCount can be compared with
            // rows exactly.
            customers.emptyDataSet();
            // The peak is reset just before the decode, so VmHWM covers the decode on top of what
            // is already resident, including the answer itself.
            if (canReset)
                resetPeak();
            t0 = Clock::now();
            const bool decoded = dm.TratarResposta(answer, &customers);
            decodeMs = std::min(decodeMs, msSince(t0));
            // The largest peak over the runs is kept; it stays -1 if /proc is unreadable.
            peak = std::max(peak, peakBytes());
            // A run counts as failed if the decode reports failure, the row count differs, or the
            // current record's phone does not start with '(' as every generated phone does. The
            // loop goes on so the table is still printed, and the exit status becomes 1.
            if (!decoded || customers.recordCount() != rows
                || !customers.asString(QStringLiteral("phone")).startsWith(QLatin1Char('('))) {
                std::fprintf(stderr, "decoding %d rows failed\n", rows);
                ok = false;
            }
            // Emptied again after the check, so the next round's simdjson run does not start with
            // a full record set.
            customers.emptyDataSet();
        }
        // ratio = decode ms / simdjson ms; peak/answer relates the decode's peak memory to the
        // answer size in bytes.
        const double mb = 1024.0 * 1024.0;
        std::printf("%9d %11.1f %12.1f %11.1f %7.2f %10.1f %12.2f\n", rows,
            double(answer.size()) / mb, floorMs, decodeMs, decodeMs / floorMs, double(peak) / mb,
            double(peak) / double(answer.size()));
        std::fflush(stdout);
    }
    // The goals are only printed; nothing here checks them.
    std::printf("\ngoal at 1000000 rows: ratio <= 4, peak/answer <= 3\n");
    return ok ? 0 : 1;
}
