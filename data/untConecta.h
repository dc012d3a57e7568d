#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace mivo
{

class AnswerBuffer;

// The connector client (a window of its own in the old program; here never shown and
// without widgets). One blocking libcurl request per call, on a fresh handle.
class TfrmConecta final : public QObject
{
    Q_OBJECT

public:
    explicit TfrmConecta(QObject *parent = nullptr);
    ~TfrmConecta() override;

    // Posts `sql`; appends the answer split at "},{" to `pieces`. False when no answer
    // came (pieces untouched) or the answer holds the service's error marker.
    bool EnviarSQL(const QString &label, QStringList &pieces, const QString &sql);
    static QStringList Explode(const QString &text, const QString &sep);

    // Posts `sql` and collects the raw answer. False when no answer came (lastError()
    // then says why, in Portuguese, naming the base address without the token). Adds
    // the activity log line when an answer came.
    bool enviar(const QString &label, const QString &sql, AnswerBuffer &answer);
    QString lastError() const { return m_lastError; }

    const QStringList &activityLog() const { return m_activityLog; }
    const QStringList &errorLog() const { return m_errorLog; }
    void addToErrorLog(const QString &line) { m_errorLog << line; }

    static QByteArray toWindows1252(const QString &text); // '?' where a character has no byte
    static const char *errorMarker() { return "\"desktopStatus\":\"ERROR\""; }

private:
    QString transportError(const QString &detail) const;

    QStringList m_activityLog;
    QStringList m_errorLog;
    QString m_lastError;
};

extern TfrmConecta *frmConecta; // set by whoever creates it

} // namespace mivo
