#pragma once

#include "connector.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace mivo
{

class AnswerBuffer;

// The connector client over HTTP (a window of its own in the old program; here never shown
// and without widgets). One blocking libcurl request per call, on a fresh handle.
class TfrmConecta final : public QObject, public Connector
{
    Q_OBJECT

public:
    explicit TfrmConecta(QObject *parent = nullptr);
    ~TfrmConecta() override;

    // Posts `sql`; appends the answer split at "},{" to `pieces`. False when no answer
    // came (pieces untouched) or the answer holds the service's error marker.
    bool EnviarSQL(const QString &label, QStringList &pieces, const QString &sql);
    static QStringList Explode(const QString &text, const QString &sep);

    // The error names the base address without the token. Adds the activity log line
    // when an answer came.
    bool post(
        const QString &label, const QString &sql, AnswerBuffer &answer, QString *error) override;
    // The pieces go to `receive` as libcurl hands them over.
    bool postStreaming(
        const QString &label, const QString &sql, const Receiver &receive, QString *error) override;
    bool uploadPicture(const QString &path) override;

    const QStringList &activityLog() const { return m_activityLog; }

    static QByteArray toWindows1252(const QString &text); // '?' where a character has no byte
    static const char *errorMarker() { return "\"desktopStatus\":\"ERROR\""; }

private:
    QString transportError(const QString &detail) const;

    QStringList m_activityLog;
};

} // namespace mivo
