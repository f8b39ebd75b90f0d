#include "ReportData.h"

#include "ReportError.h"
#include "platform/Database.h"
#include "platform/Values.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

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

int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1); // empty values first
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) // compared where they are
        return QString::compare(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()), Qt::CaseInsensitive);
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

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
        throw unreadable(db.lastError().text());
    {
        QSqlQuery probe(db);
        // A file that is not a database opens fine and fails on the first read.
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            throw unreadable(probe.lastError().text());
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
        const QString error = query.lastError().text();
        const auto kind = error.contains(QLatin1String("no such"), Qt::CaseInsensitive)
                              ? ReportErrorKind::UnknownTableOrField
                          : error.contains(QLatin1String("readonly"), Qt::CaseInsensitive) ||
                                  error.contains(QLatin1String("read-only"), Qt::CaseInsensitive)
                              ? ReportErrorKind::StatementRejected
                              : ReportErrorKind::DataReadFailed;
        throw ReportError(kind, QStringLiteral("Lettura dei dati non riuscita: %1").arg(error));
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
    while (query.next()) {
        Row row(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i)
            row[static_cast<size_t>(i)] = query.value(i);
        if (templateSelection.matches(row) && callerSelection.matches(row))
            out.rows.push_back(std::move(row));
    }
    if (query.lastError().isValid())
        throw ReportError(ReportErrorKind::DataReadFailed,
                          QStringLiteral("Lettura dei dati non riuscita: %1").arg(query.lastError().text()));

    // The groups come first in the order, then the template's sort; rows equal on every key keep
    // the order they were read in.
    std::vector<std::pair<int, bool>> keys;
    for (const Group& g : t.groups)
        keys.emplace_back(out.indexOf(g.field), false);
    for (const SortKey& k : t.sort)
        keys.emplace_back(out.indexOf(k.field), k.descending);
    if (!keys.empty())
        std::stable_sort(out.rows.begin(), out.rows.end(), [&keys](const Row& a, const Row& b) {
            for (const auto& [index, descending] : keys) {
                const int c = compareValues(a[static_cast<size_t>(index)], b[static_cast<size_t>(index)]);
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return false;
        });
    return out;
}

} // namespace platform::report
