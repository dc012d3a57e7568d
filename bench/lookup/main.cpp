// End-to-end lookup benchmark: the app customers search with an empty text (every
// customer) shown in the lookup dialog TfrmPesquisa, against the scale data.
//   mivo-bench-lookup STACK_DIR [--rounds N] [--by phone|name]
// Runs the program's own pieces (settings, TDM, TfrmConecta, the main window, the wait
// popup, the dialog) on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "datagrid.h"
#include "untAguarde.h"
#include "untPesquisa.h"
#include "untPrincipal.h"

#include "answerbuffer.h"
#include "recordset.h"
#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace mivo;

namespace
{

// dir is the stack directory from the command line; the other three are read from its env file.
struct Stack {
    QString dir, defaults, admin, db;
};

// Reads dir/env line by line and returns the trimmed text after "KEY=" on the first matching line,
// e.g. "MIVO_DB_USER=admin" gives "admin". The '=' in the prefix keeps key A from matching a line
// AB=. A missing file or key gives an empty string.
QString envValue(const QString &dir, const QString &key)
{
    QFile f(dir + QStringLiteral("/env"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = key.toUtf8() + '=';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    return {};
}

// Same lookup as the status lines elsewhere, but generic over the field and left in kB as /proc
// reports it; -1 when the file or field is missing.
long long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing "5" starts a new VmHWM from the current resident size; a failure is ignored, and the
// peak then covers the whole process.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// kB to MB, e.g. 2048 kB gives 2.0.
double mb(long long kb)
{
    return double(kb) / 1024.0;
}

// Used for every record set here, so the isolated decode and the dialog fill the same layout.
QList<FieldDef> customerFields()
{
    // the customers register's own record set: id, name, phone, enabled
    return { { QStringLiteral("id"), FieldKind::Text, 255 },
        { QStringLiteral("name"), FieldKind::Text, 255 },
        { QStringLiteral("phone"), FieldKind::Text, 45 },
        { QStringLiteral("enabled"), FieldKind::Integer } };
}

// The same rows written by the database's own client to /dev/null: the floor.
double mariadbCliMs(const Stack &s, const QString &sql)
{
    // Output goes to the null device, so only the client's fetch and formatting are timed; --quick
    // makes the client print rows as they arrive instead of buffering the whole result. The time
    // also includes starting the process.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"),
        { QStringLiteral("--defaults-file=") + s.defaults, QStringLiteral("--user=") + s.admin,
            QStringLiteral("--batch"), QStringLiteral("--quick"), QStringLiteral("-e"), sql,
            s.db });
    // Waits up to ten minutes; a timeout or a nonzero exit prints stderr and returns -1.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "mariadb failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Waits until the grid has been painted with rows in it.
class PaintWatch final : public QObject
{
public:
    // The filter is installed on the viewport, the widget the grid paints its rows on, not on the
    // grid itself.
    explicit PaintWatch(DataGrid *grid)
        : m_grid(grid)
        , m_w(grid->viewport())
    {
        m_w->installEventFilter(this);
    }
    // The filter is removed on destruction, so the grid must outlive the watch.
    ~PaintWatch() override { m_w->removeEventFilter(this); }
    // Must be called before the load starts, so a paint from before the load does not count.
    void arm() { m_painted = false; }
    // Pumps events in slices of at most 20 ms until a paint with rows is seen or timeoutMs (60 s
    // by default) passes; returns whether it was seen.
    bool waitPainted(int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_painted && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return m_painted;
    }

protected:
    // Only a viewport paint while the model already has rows counts, so the empty grid painted
    // before the load is ignored. Returning false lets the paint go ahead.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // processEvents returns once this paint is done
        if (o == m_w && e->type() == QEvent::Paint && m_grid->model()
            && m_grid->model()->rowCount() > 0)
            m_painted = true;
        return false;
    }

private:
    DataGrid *m_grid;
    QWidget *m_w;
    bool m_painted = false;
};

// Times are in ms and memory in kB as /proc gives it; rows is the record count after the load.
struct EndToEnd {
    double fetchMs = 0, shownMs = 0, keyNoMatchMs = 0, keyMatchMs = 0;
    long long rssBeforeKb = 0, peakKb = 0;
    int rows = 0;
};

// Opens one lookup dialog, times its load from the start of the fetch to the first paint with
// rows, then times two keystrokes. Everything is built fresh per call, so each round starts cold.
EndToEnd runDialog(const QString &sql, bool orderedByName)
{
    EndToEnd r;
    auto qrPes = std::make_unique<RecordSet>(QStringLiteral("qrPes"), customerFields());
    qrPes->open();
    // The name order is set on the empty record set before the dialog fills it, so its cost falls
    // inside the timed load.
    if (orderedByName)
        qrPes->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa dlg;
    // The dialog gets a label, the statement to run and qrPes as the record set it fills.
    dlg.Rotulo = QStringLiteral(" Usuários MIVO");
    dlg.TextoSQL = sql;
    dlg.Destino = qrPes.get();
    dlg.show();
    // the dialog is on screen before the deferred load; we start the load ourselves
    dlg.tmLoad()->stop();
    QCoreApplication::processEvents();
    dlg.tmLoad()->stop();
    // The grid is found by its object name; without it nothing can be watched, so the program
    // exits.
    auto *grid = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    if (!grid) {
        std::fprintf(stderr, "no DBGrid1 in the lookup dialog\n");
        std::exit(1);
    }
    PaintWatch watch(grid);
    // RSS is read and the peak reset right before the load, so peakKb reflects the load and not
    // earlier setup.
    r.rssBeforeKb = statusKb("VmRSS");
    resetPeak();
    QElapsedTimer t;
    t.start();
    watch.arm();
    // fetchMs is taken when tmLoadTimer returns; shownMs also includes waiting for the grid's
    // first paint with rows.
    dlg.tmLoadTimer();
    r.fetchMs = double(t.nsecsElapsed()) / 1e6;
    watch.waitPainted();
    r.shownMs = double(t.nsecsElapsed()) / 1e6;
    r.rows = qrPes->recordCount();

    // the incremental search: a letter no name starts with (every row read), then "m"
    const auto type = [&](QChar c) {
        // The global BuscaIncremental is cleared so each key starts a new search instead of
        // extending the previous one.
        BuscaIncremental.clear();
        // The key code is the character's upper-case value, as Qt's letter keys use upper-case
        // codes; '#' stays unchanged. The text carries the character as typed.
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QElapsedTimer k;
        k.start();
        // sendEvent delivers synchronously, so the elapsed time covers the dialog's whole handling
        // of the key.
        QApplication::sendEvent(&dlg, &press);
        return double(k.nsecsElapsed()) / 1e6;
    };
    r.keyNoMatchMs = type(QLatin1Char('#'));
    r.keyMatchMs = type(QLatin1Char('m'));
    // Read after the keys, so the peak covers the load and both searches since the reset.
    r.peakKb = statusKb("VmHWM");
    dlg.close();
    return r;
}

} // namespace

// The offscreen platform's notes about window features it lacks say nothing here.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only warnings starting with these two prefixes are dropped; every other message is formatted
    // with qFormatLogMessage and written to stderr.
    if (type == QtWarningMsg
        && (text.startsWith(QLatin1String("This plugin does not support"))
            || text.startsWith(QLatin1String("QStandardPaths:"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

int main(int argc, char **argv)
{
    // Set before QApplication exists, because the platform plugin is chosen when the application
    // is constructed; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QApplication, so warnings from the platform plugin's startup are already
    // filtered.
    qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 2;
    QString by = QStringLiteral("phone");
    Stack s;
    for (int i = 1; i < args.size(); ++i) {
        // --rounds needs a following value; a non-numeric value gives 0 and becomes 1. Any other
        // argument is taken as the stack directory, and the last one wins.
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--by") && i + 1 < args.size())
            by = args[++i];
        else
            s.dir = args[i];
    }
    // Without a directory, or with a --by other than phone or name, the usage is printed and the
    // exit status is 2.
    if (s.dir.isEmpty() || (by != QLatin1String("phone") && by != QLatin1String("name"))) {
        std::fprintf(stderr, "usage: mivo-bench-lookup STACK_DIR [--rounds N] [--by phone|name]\n");
        return 2;
    }
    // These go straight into the mariadb command line; a missing key leaves an empty option value.
    s.defaults = envValue(s.dir, QStringLiteral("MIVO_DB_DEFAULTS"));
    s.admin = envValue(s.dir, QStringLiteral("MIVO_DB_USER"));
    s.db = envValue(s.dir, QStringLiteral("MIVO_DB_NAME"));
    QString error;
    // The program's settings come from client.ini in the stack directory; a load failure prints
    // the error and exits with 1.
    if (!settings().load(s.dir + QStringLiteral("/client.ini"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The globals the program's forms rely on are set up as the program does: the main window, DM
    // on a connector and the wait popup. The window is shown and events processed before any
    // lookup.
    frmPrincipal = new TfrmPrincipal;
    auto *frmConecta = new TfrmConecta;
    DM = new TDM(frmConecta);
    frmAguarde = new TfrmAguarde(frmPrincipal);
    frmPrincipal->resize(1280, 800);
    frmPrincipal->show();
    QCoreApplication::processEvents();

    // the customers register's search with an empty text
    const QString sql = QStringLiteral("select name, phone, enabled, id from user where ") + by
        + QStringLiteral(" like '%%' order by name ");
    std::printf("# Every customer in the lookup dialog\n\n`%s` (the app customers search by %s "
                "with an empty text) into the register's record set (id, name, phone, enabled), "
                "shown in TfrmPesquisa. Platform %s.\n\n",
        qPrintable(sql), qPrintable(by), qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    // The pieces one by one, each measured alone, beside the floor.
    double cli = 1e18;
    double transfer = 1e18, decode = 1e18, together = 1e18, order = 1e18;
    std::size_t bytes = 0;
    int rows = 0;
    // Each round times every piece separately and keeps the best: the client floor, the raw
    // transfer into an answer buffer, decoding that answer, ordering the decoded set by name, and
    // the combined fetch and decode.
    for (int round = 0; round < rounds; ++round) {
        cli = std::min(cli, mariadbCliMs(s, sql));
        AnswerBuffer answer;
        QElapsedTimer t;
        t.start();
        QString error;
        // A failed transfer prints the connector's error and ends the run with 1.
        if (!frmConecta->post(QString(), sql, answer, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        transfer = std::min(transfer, double(t.nsecsElapsed()) / 1e6);
        // The byte count and row count of the last round are the ones printed.
        bytes = answer.size();
        RecordSet rs(QStringLiteral("qrPes"), customerFields());
        rs.open();
        t.restart();
        if (!DM->TratarResposta(answer, &rs))
            return 1;
        decode = std::min(decode, double(t.nsecsElapsed()) / 1e6);
        rows = rs.recordCount();
        t.restart();
        // Only the ordering is timed here, on a set that is already decoded.
        rs.setIndexFieldNames(QStringLiteral("name"));
        order = std::min(order, double(t.nsecsElapsed()) / 1e6);
        // The answer is cleared before the combined fetch, so its bytes are not held while
        // BuscarDados runs.
        answer.clear();
        RecordSet fetched(QStringLiteral("qrPes"), customerFields());
        fetched.open();
        t.restart();
        // BuscarDados transfers and decodes in one call into a fresh record set, so it can be
        // compared with transfer plus decode.
        if (!DM->BuscarDados(QString(), &fetched, sql))
            return 1;
        together = std::min(together, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("Each piece alone, best of %d:\n\n| piece | ms |\n|---|---:|\n", rounds);
    std::printf("| `mariadb --batch --quick` > /dev/null (floor of the fetch) | %.0f |\n", cli);
    std::printf("| HTTP transfer through the connector (TfrmConecta, %.1f MB) | %.0f |\n",
        double(bytes) / 1e6, transfer);
    std::printf(
        "| decoding %d rows into the record set (TDM::TratarResposta) | %.0f |\n", rows, decode);
    std::printf("| transfer and decoding together, rows decoded as they arrive (TDM::BuscarDados) "
                "| %.0f |\n",
        together);
    std::printf("| ordering the record set by name on the client | %.0f |\n\n", order);
    std::fflush(stdout);

    std::printf("End to end, from the dialog's load (the fetch) to the grid painted; peak = the "
                "process's VmHWM during the load (reset before it), keys typed afterwards:\n\n");
    std::printf("| record set | round | rows | fetch+decode+bind ms | grid shown ms | ratio to "
                "floor | RSS before MB | peak MB | key, no match ms | key \"m\" ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // First the record set as the server sends it, then ordered by name, each for the given number
    // of rounds; the ratio divides the time to the grid shown by the best client time.
    for (bool ordered : { false, true }) {
        for (int round = 0; round < rounds; ++round) {
            const EndToEnd r = runDialog(sql, ordered);
            std::printf("| %s | %d | %d | %.0f | %.0f | %.2f | %.0f | %.0f | %.1f | %.1f |\n",
                ordered ? "ordered by name (as most callers)" : "as the server sends it", round + 1,
                r.rows, r.fetchMs, r.shownMs, r.shownMs / cli, mb(r.rssBeforeKb), mb(r.peakKb),
                r.keyNoMatchMs, r.keyMatchMs);
            std::fflush(stdout);
        }
    }
    // Torn down in reverse: the wait popup before the main window it was built with, then DM
    // before the connector it was built on, with each global cleared once its object is gone.
    delete frmAguarde;
    frmAguarde = nullptr;
    delete frmPrincipal;
    frmPrincipal = nullptr;
    delete DM;
    DM = nullptr;
    delete frmConecta;
    return 0;
}
