/*
 * Turns the start of a refused answer from the data service into a ServerRefusal, then into a
 * Portuguese sentence for the operator. parseRefusal finds the JSON message and error code with
 * regular expressions, so the text need not be complete JSON. It then reads the column and the
 * duplicated value from the unescaped message. refusalSentence picks a sentence by code, prefixing
 * the column's form label and, for too-long texts, the size of the matching text field in the
 * record set.
 */
#include "serverrefusal.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace mivo
{

namespace
{

// Lets the JSON parser undo the escapes by wrapping the text as the only element of an array, so
// a\"b comes back as a"b. If the wrapped text does not parse, or the element is not a string, the
// text is returned unchanged.
QString unescapeJson(const QString &escaped)
{
    const QJsonDocument doc
        = QJsonDocument::fromJson(QStringLiteral("[\"%1\"]").arg(escaped).toUtf8());
    return doc.isArray() ? doc.array().at(0).toString(escaped) : escaped;
}

// Tries the patterns in list order and returns capture group 1 of the first one that matches, or
// an empty string when none does; the order matters because one message may fit several patterns.
QString firstCapture(const QString &text, const QList<QRegularExpression> &patterns)
{
    for (const QRegularExpression &rx : patterns) {
        const QRegularExpressionMatch m = rx.match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

// Gives the size of the field named column, compared ignoring case, and the first matching field
// decides. A non-text field, no match or no fields give 0, which makes the too-long sentence leave
// out its maximum.
int sizeOf(const QString &column, const QList<FieldDef> *fields)
{
    if (!fields)
        return 0;
    for (const FieldDef &f : *fields)
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return f.kind == FieldKind::Text ? f.size : 0;
    return 0;
}

} // namespace

ServerRefusal parseRefusal(const QString &answerStart)
{
    // Captures the JSON string value of message, keeping backslash-escaped characters, escaped
    // quotes included, inside it.
    static const QRegularExpression message(QStringLiteral(R"re("message":"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression code(QStringLiteral(R"("code":(\d+))"));
    // MariaDB names a column as 'name' or, in strict-mode value errors, `db`.`table`.`name`.
    static const QList<QRegularExpression> columnNames {
        QRegularExpression(QStringLiteral(R"(`[^`]*`\.`[^`]*`\.`([^`]+)`)")),
        QRegularExpression(QStringLiteral(R"([Cc]olumn '([^']+)')")),
        QRegularExpression(QStringLiteral(R"(Field '([^']+)')")),
    };
    // The capture is greedy, so it runs to the last quote before " for key": "Duplicate entry 'a'
    // for key 'k'" yields a.
    static const QRegularExpression duplicate(QStringLiteral(R"(Duplicate entry '(.*)' for key)"));

    ServerRefusal refusal;
    const QRegularExpressionMatch m = message.match(answerStart);
    // When there is no message key, the whole answer start becomes the message.
    refusal.message = m.hasMatch() ? unescapeJson(m.captured(1)) : answerStart;
    // The code is searched for only after the message, because an escaped \"code\":5 inside the
    // message would also fit the pattern. With no code found, code stays 0.
    const QRegularExpressionMatch c = code.match(answerStart, m.hasMatch() ? m.capturedEnd() : 0);
    if (c.hasMatch())
        refusal.code = c.captured(1).toInt();
    // Column and value come from the unescaped message. For "Data too long for column 'name' at
    // row 1" the backtick pattern fails and the second one yields name, while value is set only
    // when the duplicate pattern matches.
    refusal.column = firstCapture(refusal.message, columnNames);
    refusal.value = firstCapture(refusal.message, { duplicate });
    return refusal;
}

QString columnLabel(const QString &column)
{
    static const QHash<QString, QString> labels {
        { QStringLiteral("name"), QStringLiteral("Nome") },
        { QStringLiteral("cep"), QStringLiteral("CEP") },
        { QStringLiteral("phone"), QStringLiteral("Telefone") },
        { QStringLiteral("email"), QStringLiteral("E-mail") },
        { QStringLiteral("password"), QStringLiteral("Senha") },
        { QStringLiteral("address"), QStringLiteral("Endereço") },
        { QStringLiteral("description"), QStringLiteral("Descrição") },
        { QStringLiteral("code"), QStringLiteral("Código") },
        { QStringLiteral("price"), QStringLiteral("Preço") },
        { QStringLiteral("price_start"), QStringLiteral("Preço inicial") },
        { QStringLiteral("promocao_price"), QStringLiteral("Desconto") },
        { QStringLiteral("delivery_fee"), QStringLiteral("Taxa de entrega") },
        { QStringLiteral("delivery_fee2"), QStringLiteral("Segunda taxa") },
        { QStringLiteral("delivery_fee2_from"), QStringLiteral("Segunda taxa a partir de") },
        { QStringLiteral("min_order"), QStringLiteral("Pedido mínimo") },
        { QStringLiteral("delivery_time"), QStringLiteral("Tempo de entrega") },
        { QStringLiteral("notify_sms"), QStringLiteral("SMS") },
        { QStringLiteral("image"), QStringLiteral("Imagem") },
        { QStringLiteral("img"), QStringLiteral("Imagem") },
        { QStringLiteral("order_index"), QStringLiteral("Ordem") },
        { QStringLiteral("limit"), QStringLiteral("Limite") },
        { QStringLiteral("expiration"), QStringLiteral("Validade") },
        { QStringLiteral("status"), QStringLiteral("Status") },
        { QStringLiteral("min"), QStringLiteral("Mínimo") },
        { QStringLiteral("max"), QStringLiteral("Máximo") },
        { QStringLiteral("id"), QStringLiteral("Código interno") },
    };
    // The lookup ignores case through lower-casing, but an unknown column comes back in its own
    // case, and an empty one comes back empty.
    return labels.value(column.toLower(), column);
}

QString refusalSentence(const ServerRefusal &refusal, const QList<FieldDef> *fields)
{
    const QString label = columnLabel(refusal.column);
    // With no column the sentence stands alone with its first letter raised, as "Valor inválido";
    // with one it reads "Nome: valor inválido".
    const auto aboutField = [&](const QString &what) {
        return refusal.column.isEmpty() ? what.left(1).toUpper() + what.mid(1)
                                        : label + QStringLiteral(": ") + what;
    };
    switch (refusal.code) {
    case 1406: { // ER_DATA_TOO_LONG
        // For example, column name with fields holding a text field NAME of size 100 gives "Nome:
        // texto longo demais (máx. 100)"; without fields the maximum is left out.
        const int size = sizeOf(refusal.column, fields);
        return aboutField(size > 0 ? QStringLiteral("texto longo demais (máx. %1)").arg(size)
                                   : QStringLiteral("texto longo demais"));
    }
    case 1265: // WARN_DATA_TRUNCATED
    case 1366: // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD
    case 1292: // ER_TRUNCATED_WRONG_VALUE
    case 1367: // ER_ILLEGAL_VALUE_FOR_TYPE
        return aboutField(QStringLiteral("valor inválido"));
    case 1264: // ER_WARN_DATA_OUT_OF_RANGE
        return aboutField(QStringLiteral("valor fora do limite permitido"));
    case 1048: // ER_BAD_NULL_ERROR
    case 1364: // ER_NO_DEFAULT_FOR_FIELD
        return aboutField(QStringLiteral("preenchimento obrigatório"));
    case 1062: // ER_DUP_ENTRY
    case 1586: // ER_DUP_ENTRY_WITH_KEY_NAME
        // The duplicated value is quoted only when parseRefusal found it in the message.
        return refusal.value.isEmpty()
            ? QStringLiteral("Já existe um registro com este valor.")
            : QStringLiteral("Já existe um registro com o valor \"%1\".").arg(refusal.value);
    case 1451: // ER_ROW_IS_REFERENCED_2
    case 1217:
        return QStringLiteral("Este registro é usado por outros dados e não pode ser excluído.");
    case 1452: // ER_NO_REFERENCED_ROW_2
    case 1216:
        return QStringLiteral("O registro ligado a este não existe mais.");
    case 2006: // CR_SERVER_GONE_ERROR
    case 2013: // CR_SERVER_LOST
    case 2055: // CR_SERVER_LOST_EXTENDED
    case 1927: // ER_CONNECTION_KILLED
    case 1053: // ER_SERVER_SHUTDOWN
        return QStringLiteral("A conexão com o banco de dados caiu. Tente de novo.");
    case 1205: // ER_LOCK_WAIT_TIMEOUT
    case 1213: // ER_LOCK_DEADLOCK
        return QStringLiteral("O banco de dados estava ocupado com outra gravação. Tente de novo.");
    case 1969: // ER_STATEMENT_TIMEOUT
    case 3024: // ER_QUERY_TIMEOUT
    case 1317: // ER_QUERY_INTERRUPTED
        return QStringLiteral("A operação demorou demais e foi interrompida.");
    case 1040: // ER_CON_COUNT_ERROR
    case 1203: // ER_TOO_MANY_USER_CONNECTIONS
        return QStringLiteral("O banco de dados está sobrecarregado. Tente de novo em instantes.");
    case 1044: // ER_DBACCESS_DENIED_ERROR
    case 1045: // ER_ACCESS_DENIED_ERROR
    case 1142: // ER_TABLEACCESS_DENIED_ERROR
    case 1143: // ER_COLUMNACCESS_DENIED_ERROR
        return QStringLiteral("O serviço de dados não tem permissão para esta operação.");
    case 1146: // ER_NO_SUCH_TABLE
    case 1054: // ER_BAD_FIELD_ERROR
    case 1064: // ER_PARSE_ERROR
        return QStringLiteral("O banco de dados não reconheceu o comando desta tela.");
    case 0:
        return QStringLiteral("O serviço de dados recusou a operação.");
    // Any other code appears in the sentence as its number.
    default:
        return QStringLiteral("O banco de dados recusou a operação (erro %1).").arg(refusal.code);
    }
}

} // namespace mivo
