#pragma once

#include <QString>
#include <QStringList>

namespace mivo
{

class AnswerBuffer;

// The door to the platform's data service: one statement in, its whole answer out; and the
// upload of a picture. The data module posts through it; the program installs the HTTP
// client, the tests a scripted one.
class Connector
{
public:
    virtual ~Connector() = default;

    // Posts `sql` and collects the raw answer. False when no answer came; *error then says
    // why, in Portuguese, without the token.
    virtual bool post(
        const QString &label, const QString &sql, AnswerBuffer &answer, QString *error)
        = 0;
    // Uploads the file as the multipart field "image" under its own name; true when the
    // transfer completed.
    virtual bool uploadPicture(const QString &path) = 0;

    // Answers whose first row names an error, kept for the operator's support.
    const QStringList &errorLog() const { return m_errorLog; }
    void addToErrorLog(const QString &line) { m_errorLog << line; }

private:
    QStringList m_errorLog;
};

} // namespace mivo
