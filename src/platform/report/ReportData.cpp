#include "ReportData.h"

#include "ReportError.h"
#include "platform/Database.h"
#include "platform/Values.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <map>

#include <sqlite3.h>

namespace platform::report {

int ReportRows::indexOf(const QString& field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void checkReadOnlyStatement(const QString& sql) {
    const auto reject = [&sql](const QString& why) {
        throw ReportError(
            ReportErrorKind::StatementRejected,
            QStringLiteral("Istruzione non ammessa nel modello di report (%1): %2").arg(why, sql));
    };
    // Split into words outside quoted texts and comments; a second statement or a keyword that
    // writes is refused. The data connection is read-only as well, so this is the first fence.
    QStringList words;
    QString word;
    bool statementEnded = false;
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word.toUpper();
        word.clear();
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            flush();
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                reject(QStringLiteral("virgolette non chiuse"));
            i = end;
            if (statementEnded)
                reject(QStringLiteral("più di un'istruzione"));
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            flush();
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('*')) {
            flush();
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                reject(QStringLiteral("commento non chiuso"));
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush();
            statementEnded = true;
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            if (statementEnded)
                reject(QStringLiteral("più di un'istruzione"));
            word += c;
        } else {
            flush();
            if (statementEnded && !c.isSpace())
                reject(QStringLiteral("più di un'istruzione"));
        }
    }
    flush();
    if (words.isEmpty() ||
        (words.front() != QLatin1String("SELECT") && words.front() != QLatin1String("WITH")))
        reject(QStringLiteral("deve essere una SELECT"));
    static const QStringList writers = {
        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),
        QStringLiteral("REPLACE"),  QStringLiteral("CREATE"),    QStringLiteral("DROP"),
        QStringLiteral("ALTER"),    QStringLiteral("ATTACH"),    QStringLiteral("DETACH"),
        QStringLiteral("PRAGMA"),   QStringLiteral("VACUUM"),    QStringLiteral("REINDEX"),
        QStringLiteral("ANALYZE"),  QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    for (const QString& w : words)
        if (writers.contains(w))
            reject(QStringLiteral("contiene %1").arg(w));
}

namespace {

FieldKind kindOfDeclared(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.isEmpty())
        return FieldKind::Unknown;
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t == QLatin1String("YESNO"))
        return FieldKind::Boolean;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return FieldKind::Date;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) ||
        t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("MEMO")))
        return FieldKind::Text;
    if (t.contains(QLatin1String("INT")) || t.contains(QLatin1String("REAL")) ||
        t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC")) ||
        t.contains(QLatin1String("CURRENCY")) || t.contains(QLatin1String("MONEY")))
        return FieldKind::Number;
    return FieldKind::Unknown;
}

FieldKind kindOfMetaType(int id) {
    switch (id) {
    case QMetaType::Bool:
        return FieldKind::Boolean;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return FieldKind::Number;
    default:
        return FieldKind::Unknown; // the driver reports undeclared and text columns alike
    }
}

// One value of a sort key. Empty values come first; two numbers compare as numbers; anything else
// as text without regard to case.
struct SortValue {
    bool empty = true;
    bool number = false;
    double value = 0;
    QString text;  // as it stands (a number's text only where the key holds text as well)
    QString ascii; // the text in small letters when it is all ASCII, compared as it stands
};

SortValue sortValue(const QVariant& v, bool withText) {
    SortValue out;
    if (isNullValue(v))
        return out;
    out.empty = false;
    out.number = isNumber(v);
    if (out.number)
        out.value = v.toDouble();
    if (out.number && !withText)
        return out;
    out.text = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
    // Without regard to case, ASCII folds to small letters and nothing else; other texts are
    // compared by Qt's own case-blind comparison.
    bool capitals = false;
    for (const QChar c : std::as_const(out.text)) {
        if (c.unicode() >= 0x80)
            return out;
        capitals = capitals || (c.unicode() >= u'A' && c.unicode() <= u'Z');
    }
    out.ascii = capitals ? out.text.toLower() : out.text;
    return out;
}

int compareSortValues(const SortValue& a, const SortValue& b) {
    if (a.empty || b.empty)
        return a.empty == b.empty ? 0 : (a.empty ? -1 : 1);
    if (a.number && b.number)
        return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    if (!a.ascii.isNull() && !b.ascii.isNull())
        return QString::compare(a.ascii, b.ascii, Qt::CaseSensitive);
    return QString::compare(a.text, b.text, Qt::CaseInsensitive);
}

// Each row's place in one key's order: the key's distinct values are sorted once, and values the
// order holds equal share a rank. A season's rows hold a few hundred days and some thousands of
// names, so the rows are then sorted on small numbers rather than by comparing texts.
class KeyRanks {
public:
    explicit KeyRanks(size_t rows) { m_ofRow.reserve(rows); }

    void add(const QVariant& v) {
        const int fresh = static_cast<int>(m_distinct.size());
        int id = fresh;
        if (isNullValue(v)) {
            id = m_empty < 0 ? (m_empty = fresh) : m_empty;
        } else if (isNumber(v)) {
            id = m_numbers.try_emplace({v.typeId(), v.toDouble()}, fresh).first->second;
        } else if (v.typeId() == QMetaType::QString) {
            const QString& text = *static_cast<const QString*>(v.constData());
            auto it = m_texts.find(text);
            if (it == m_texts.end())
                it = m_texts.insert(text, fresh);
            id = *it;
        }
        if (id == fresh) // a value not seen before (or of another type, which keeps a place of its own)
            m_distinct.push_back(&v);
        m_ofRow.push_back(id);
    }

    // The ranks, by row.
    std::vector<int> ranks() {
        // A number's text is needed only when the key also holds text.
        const bool withText = std::any_of(m_distinct.begin(), m_distinct.end(), [](const QVariant* v) {
            return !isNullValue(*v) && !isNumber(*v);
        });
        std::vector<SortValue> values;
        values.reserve(m_distinct.size());
        for (const QVariant* v : m_distinct)
            values.push_back(sortValue(*v, withText));
        std::vector<int> order(values.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        const auto compare = [&values](int a, int b) {
            return compareSortValues(values[static_cast<size_t>(a)], values[static_cast<size_t>(b)]);
        };
        std::stable_sort(order.begin(), order.end(), [&compare](int a, int b) { return compare(a, b) < 0; });
        std::vector<int> rankOf(values.size());
        int rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && compare(order[i - 1], order[i]) != 0)
                ++rank;
            rankOf[static_cast<size_t>(order[i])] = rank;
        }
        std::vector<int> out = std::move(m_ofRow);
        for (int& r : out)
            r = rankOf[static_cast<size_t>(r)];
        return out;
    }

private:
    std::vector<const QVariant*> m_distinct;
    std::vector<int> m_ofRow;
    QHash<QString, int> m_texts;
    std::map<std::pair<int, double>, int> m_numbers;
    int m_empty = -1;
};

// Sorts the rows on the keys (field position, descending); rows equal on every key keep the order
// they were read in.
void sortRows(std::vector<Row>& rows, const std::vector<std::pair<int, bool>>& keys) {
    const size_t n = rows.size();
    std::vector<KeyRanks> keyRanks(keys.size(), KeyRanks(n));
    for (const Row& row : rows) // one pass: the rows are many and far apart in memory
        for (size_t k = 0; k < keys.size(); ++k)
            keyRanks[k].add(row[static_cast<size_t>(keys[k].first)]);
    std::vector<std::vector<int>> rankOf;
    for (KeyRanks& k : keyRanks)
        rankOf.push_back(k.ranks());
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const int x = rankOf[k][a], y = rankOf[k][b];
            if (x != y)
                return keys[k].second ? x > y : x < y;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(n);
    for (const size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

// Equal texts of a column kept once: a season's rows repeat the same title, days and subscription
// names over and over. A column whose texts hardly repeat is left alone.
class TextPool {
public:
    void keep(QVariant& v) {
        if (m_off || v.typeId() != QMetaType::QString)
            return;
        const QString& text = *static_cast<const QString*>(v.constData());
        const auto it = m_texts.constFind(text);
        if (it != m_texts.constEnd()) {
            v = *it;
            ++m_seen;
            return;
        }
        m_texts.insert(text);
        ++m_seen;
        // Most texts new after the first few thousand: nothing to share.
        if (m_texts.size() == kTrial && m_seen < 2 * kTrial) {
            m_off = true;
            m_texts.clear();
        }
    }

private:
    static constexpr qsizetype kTrial = 4096;
    QSet<QString> m_texts;
    qsizetype m_seen = 0;
    bool m_off = false;
};

} // namespace

ReportRows readRows(const QString& dataFile, const ReportTemplate& t, const QString& programSelection,
                    const QString& connectionName, const Parameters& parameters) {
    // Parse both selections before touching the file, so a bad formula is reported as such.
    SelectionFormula templateSelection = SelectionFormula::parse(t.selection, t.conditions);
    SelectionFormula callerSelection = SelectionFormula::parse(programSelection, t.conditions);

    if (dataFile.isEmpty() || !QFileInfo(dataFile).isFile())
        throw ReportError(ReportErrorKind::DataFileUnreadable,
                          QStringLiteral("File di dati non trovato: %1").arg(dataFile));
    // Wait a little for a writer of the work table rather than fail at once.
    ReadOnlyConnection connection(connectionName, dataFile, 2000);
    QSqlDatabase& db = connection.db();
    const auto unreadable = [&dataFile](const QString& why) {
        return ReportError(ReportErrorKind::DataFileUnreadable,
                           QStringLiteral("Impossibile leggere il file di dati %1: %2").arg(dataFile, why));
    };
    if (!connection.open())
        throw unreadable(failureWords(db.lastError(), FailureMoment::Operation, dataFile));
    {
        QSqlQuery probe(db);
        // A file that is not a database opens fine and fails on the first read.
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            throw unreadable(failureWords(probe.lastError(), FailureMoment::Operation, dataFile));
        probe.exec(QStringLiteral("PRAGMA query_only = 1"));
    }

    ReportRows out;
    QString sql;
    QHash<QString, FieldKind> declared;
    if (!t.table.isEmpty()) {
        QString realName;
        for (const QString& name : db.tables())
            if (name.compare(t.table, Qt::CaseInsensitive) == 0)
                realName = name;
        if (realName.isEmpty())
            throw ReportError(ReportErrorKind::UnknownTableOrField,
                              QStringLiteral("Tabella sconosciuta: %1").arg(t.table));
        const QString quoted = quotedName(realName);
        QSqlQuery info(db);
        if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted)))
            while (info.next())
                declared.insert(info.value(1).toString().toLower(), kindOfDeclared(info.value(2).toString()));
        sql = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoted);
        out.tableName = t.table;
    } else {
        checkReadOnlyStatement(t.query);
        sql = t.query.trimmed();
        if (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        out.tableName = t.rowsName;
    }

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        // The data connection only reads: a template's statement that writes is refused there. A table
        // or a field the statement names and the file lacks is told by the engine's words alone.
        const QSqlError error = query.lastError();
        const int code = engineCode(error);
        const ReportErrorKind kind =
            code == SQLITE_READONLY ? ReportErrorKind::StatementRejected
            : code == SQLITE_ERROR && error.databaseText().startsWith(QLatin1String("no such"))
                ? ReportErrorKind::UnknownTableOrField
                : ReportErrorKind::DataReadFailed;
        throw ReportError(kind, QStringLiteral("Lettura dei dati non riuscita: %1")
                                    .arg(failureWords(error, FailureMoment::Operation, dataFile)));
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        const FieldKind kind =
            declared.value(name.toLower(), kindOfMetaType(record.field(i).metaType().id()));
        out.fields.push_back({name, kind});
    }

    // Every field the template names must be there, whether or not a row comes.
    const auto need = [&out](const QString& field) {
        if (out.indexOf(field) < 0)
            throw ReportError(ReportErrorKind::UnknownTableOrField,
                              QStringLiteral("Campo sconosciuto: %1").arg(field));
    };
    for (const Column& c : t.columns)
        need(c.field);
    for (const Group& g : t.groups)
        need(g.field);
    for (const SortKey& k : t.sort)
        need(k.field);
    for (const auto* sources : {&t.title, &t.subtitle})
        for (const TextSource& s : *sources)
            if (s.kind == TextSource::Field)
                need(s.value);
    templateSelection.bind(out.tableName, out.fields, parameters);
    callerSelection.bind(out.tableName, out.fields, parameters);

    const int width = record.count();
    std::vector<TextPool> pools(static_cast<size_t>(width));
    while (query.next()) {
        Row row(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i) {
            row[static_cast<size_t>(i)] = query.value(i);
            pools[static_cast<size_t>(i)].keep(row[static_cast<size_t>(i)]);
        }
        if (templateSelection.matches(row) && callerSelection.matches(row))
            out.rows.push_back(std::move(row));
    }
    if (query.lastError().isValid())
        throw ReportError(ReportErrorKind::DataReadFailed,
                          QStringLiteral("Lettura dei dati non riuscita: %1")
                              .arg(failureWords(query.lastError(), FailureMoment::Operation, dataFile)));

    // The groups come first in the order, then the template's sort; rows equal on every key keep
    // the order they were read in.
    std::vector<std::pair<int, bool>> keys;
    for (const Group& g : t.groups)
        keys.emplace_back(out.indexOf(g.field), false);
    for (const SortKey& k : t.sort)
        keys.emplace_back(out.indexOf(k.field), k.descending);
    if (!keys.empty())
        sortRows(out.rows, keys);
    return out;
}

} // namespace platform::report
