#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace mivo
{

enum class FieldKind { Text, Memo, Integer, Float, Currency, Date, Time, DateTime };

struct FieldDef {
    QString name;
    FieldKind kind;
    int size = 0; // maximum characters of a Text field
    bool required = false;
    QString displayFormat = {}; // how grids show it, e.g. "R$ #,##0.00"
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // the field starts with the value
};

namespace detail
{
class Storage;
}

// An in-memory table of typed fields with a current record, filled by the fetch and
// patched locally by the forms. Records are kept column by column (numbers in typed
// arrays, texts as UTF-8 in one arena) so a million rows stay small; views read the
// cells in place through the row/field accessors.
//
// Text conversions follow the Brazilian conventions whatever the machine's locale:
// 12,5 · 31/12/2019 · 23:59:59 · 31/12/2019 23:59:59. Date-times are day counts since
// 30/12/1899 with the time as fraction.
class RecordSet final : public QObject
{
    Q_OBJECT

public:
    enum class State { Browse, Edit, Insert };

    RecordSet(const QString &name, const QList<FieldDef> &fields, QObject *parent = nullptr);
    ~RecordSet() override;

    // --- fields
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // ignoring case; -1 when missing
    const FieldDef &fieldDef(int i) const { return m_fields.at(i); }
    const QList<FieldDef> &fields() const { return m_fields; }

    // --- life cycle
    bool isOpen() const { return m_open; }
    void open();
    void close(); // also drops the records
    void emptyDataSet();
    State state() const { return m_state; }

    // --- editing the current record: append()/edit(), set fields, post() or cancel()
    bool append(); // false when a pending edit cannot be posted
    bool edit(); // false when there is no current record
    bool post(); // false (lastError names the field) when a required field is empty
    void cancel();
    bool remove(); // deletes the current record
    QString lastError() const { return m_lastError; }

    // --- navigation (in the current order; moving away posts a pending edit)
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recordCount() const;
    int recNo() const { return m_current; } // 0-based current row, -1 when empty
    bool setRecNo(int row);
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {});

    // --- order: "name;other" ascending, kept while appending; "" = as fetched
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const { return m_indexFields; }
    void addIndex(const QString &name, const QString &fields);
    void setIndexName(const QString &name); // "" = no named index
    QString indexName() const { return m_indexName; }

    // --- the current record (the edit buffer while editing)
    QVariant value(const QString &field) const; // null QVariant when empty
    QVariant value(int field) const;
    QString asString(const QString &field) const;
    QString asString(int field) const;
    qint64 asInteger(const QString &field) const; // 0 when empty or not a number
    double asFloat(const QString &field) const;
    double asDateTime(const QString &field) const; // the day count
    bool isNull(const QString &field) const;
    bool isNull(int field) const;
    bool setAsString(const QString &field, const QString &text); // false: refused, left empty
    bool setAsString(int field, const QString &text);
    bool setValue(const QString &field, const QVariant &value);
    bool setValue(int field, const QVariant &value);
    bool setAsInteger(const QString &field, qint64 value);
    bool setAsFloat(const QString &field, double value);
    bool setAsDateTime(const QString &field, double dayCount);
    void clear(const QString &field);

    // --- any row, in the current order, without moving (for views and reports)
    QVariant valueAt(int row, int field) const;
    QString textAt(int row, int field) const; // as asString
    bool isNullAt(int row, int field) const;
    double numberAt(int row, int field) const; // integers, floats and day counts

    // Used by the answer decoder: replaces every record with `rows` in one step.
    void adoptRows(std::unique_ptr<detail::Storage> rows);
    // Appends one decoded record through post() (index order, required fields).
    bool appendFrom(const detail::Storage &rows, int row);

signals:
    // Each change comes as an "about to" signal, sent while the rows still read as before,
    // and a signal once done, as Qt's item models need.
    void aboutToReset();
    void dataReset(); // emptied, refilled, reordered, opened, closed
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowAboutToMove(int from, int to); // an edit moves the record to keep the order
    void rowMoved(int from, int to); // `to` is its row afterwards
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged();

private:
    int physicalRow(int row) const;
    const detail::Storage &readStore() const;
    int readRow() const;
    bool checkWritable(int field);
    void setCurrent(int row, bool forceSignal = false);
    void applyIndex();
    int insertPosition(int physical) const;
    int movedPosition(int row, int physical) const;
    bool lessRows(int a, int b) const;

    QList<FieldDef> m_fields;
    std::unique_ptr<detail::Storage> m_rows;
    std::unique_ptr<detail::Storage> m_buffer; // one record while editing or inserting
    std::vector<int> m_order; // view row -> physical row, when ordered
    std::vector<int> m_sortFields;
    QString m_indexFields;
    QString m_indexName;
    QList<QPair<QString, QString>> m_namedIndexes;
    State m_state = State::Browse;
    int m_current = -1;
    bool m_open = false;
    bool m_eof = true;
    bool m_bof = true;
    QString m_lastError;
};

// Brazilian text conversions, shared by the record set, the decoder and the forms.
namespace br
{
QString formatFloat(double v); // 12,5
QString formatDate(double dayCount); // 31/12/2019
QString formatTime(double dayCount); // 23:59:59
QString formatDateTime(double dayCount); // 31/12/2019 23:59:59
bool parseInteger(QStringView text, qint32 *out);
bool parseFloat(QStringView text, double *out); // decimal comma, no grouping
bool parseDate(QStringView text, double *out);
bool parseTime(QStringView text, double *out);
bool parseDateTime(QStringView text, double *out);
// "R$ #,##0.00" style patterns: literal prefix, grouping with ',' and decimals after '.';
// each '0' before the point is a digit always shown ("00000000" pads to eight digits).
QString formatNumber(double v, const QString &pattern);
} // namespace br

} // namespace mivo
