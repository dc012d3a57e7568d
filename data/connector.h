#pragma once

#include "answerbuffer.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace mivo
{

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
    // Receives the answer piece by piece as it arrives; false from `receive` ends the
    // transfer as failed. False when no whole answer came; *error as for post.
    using Receiver = std::function<bool(const char *data, std::size_t size)>;
    virtual bool postStreaming(
        const QString &label, const QString &sql, const Receiver &receive, QString *error)
    {
        AnswerBuffer answer;
        return post(label, sql, answer, error) && receive(answer.data(), answer.size());
    }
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
