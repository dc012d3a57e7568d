#pragma once
// A connector that answers from a script instead of the network: statement pattern → rows
// or a refusal, and a record of every statement posted. The GUI tests of form logic run on
// it without the test stack, so they can run in parallel. Put in front of the real client
// (forwardTo), it injects faults into a run against the test stack: the statements no rule
// matches go through.

#include "answerbuffer.h"
#include "connector.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace mivo::test
{

class FakeConnector final : public Connector
{
public:
    // Statements matching `pattern` (case-insensitive, anywhere in the text) get `json`, an
    // answer as the service writes it ("[]", "[{\"id\":\"A\"}]"). The rule added last
    // wins; a statement no rule matches gets "[]", as a store does.
    void answer(const QString &pattern, const QByteArray &json)
    {
        m_rules.prepend({ rx(pattern), json });
    }
    // Statements matching `pattern` are refused as the server refuses them, with MariaDB's
    // error number when `code` is given.
    void refuse(const QString &pattern, const QString &message, int code = 0)
    {
        QByteArray escaped = message.toUtf8();
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        QByteArray json = "{\"desktopStatus\":\"ERROR\",\"message\":\"" + escaped + '"';
        if (code != 0)
            json += ",\"code\":" + QByteArray::number(code);
        answer(pattern, json + '}');
    }
    // Statements no rule matches go to `real` (not owned) instead of answering "[]".
    void forwardTo(Connector *real) { m_real = real; }
    // Answers reach postStreaming's receiver in pieces of `bytes` (0 = whole), as the
    // network hands them over; with `cutAfter` >= 0 the transfer fails after that many bytes.
    void splitAnswers(int bytes, int cutAfter = -1)
    {
        m_pieceBytes = bytes;
        m_cutAfter = cutAfter;
    }
    // Every request fails as an unreachable service does.
    void setUnreachable(bool unreachable) { m_unreachable = unreachable; }

    // What the program posted, in order.
    QStringList posted;
    QStringList uploads;

    // Posted statements matching `pattern`.
    QStringList postedMatching(const QString &pattern) const { return posted.filter(rx(pattern)); }

    bool post(
        const QString &label, const QString &sql, AnswerBuffer &answer, QString *error) override
    {
        posted << sql;
        answer.clear();
        if (m_unreachable) {
            if (error)
                *error = QStringLiteral("Não foi possível falar com o serviço de dados.");
            return false;
        }
        const Rule *matched = nullptr;
        for (const Rule &rule : std::as_const(m_rules)) {
            if (rule.pattern.match(sql).hasMatch()) {
                matched = &rule;
                break;
            }
        }
        if (!matched && m_real)
            return m_real->post(label, sql, answer, error);
        const QByteArray json = matched ? matched->json : QByteArrayLiteral("[]");
        return answer.append(json.constData(), std::size_t(json.size()));
    }

    bool postStreaming(
        const QString &label, const QString &sql, const Receiver &receive, QString *error) override
    {
        AnswerBuffer answer;
        if (!post(label, sql, answer, error))
            return false;
        const std::size_t size
            = m_cutAfter >= 0 ? std::min(answer.size(), std::size_t(m_cutAfter)) : answer.size();
        const std::size_t step = m_pieceBytes > 0 ? std::size_t(m_pieceBytes) : size;
        for (std::size_t at = 0; at < size; at += step) {
            if (!receive(answer.data() + at, std::min(step, size - at)))
                return false;
        }
        if (m_cutAfter >= 0 && error)
            *error = QStringLiteral("Transfer closed with outstanding read data remaining");
        return m_cutAfter < 0;
    }

    bool uploadPicture(const QString &path) override
    {
        uploads << path;
        if (m_real && !m_unreachable)
            return m_real->uploadPicture(path);
        return !m_unreachable;
    }

private:
    struct Rule {
        QRegularExpression pattern;
        QByteArray json;
    };
    static QRegularExpression rx(const QString &pattern)
    {
        return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    }

    QList<Rule> m_rules;
    Connector *m_real = nullptr;
    bool m_unreachable = false;
    int m_pieceBytes = 0;
    int m_cutAfter = -1;
};

} // namespace mivo::test
