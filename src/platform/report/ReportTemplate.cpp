/*
 * Turns a template's text into a ReportTemplate in two passes: indented lines are first joined to
 * the entry above them, then each entry is handed to its section's handler, and finish checks how
 * the parts refer to one another. Errors from the handlers carry the number of the line where the
 * entry began. parseConditions reads the separate "Name = condition" file with the same comment
 * and continuation rules. loadTemplate parses the template first and only then reads the
 * conditions file it names, from the template's own folder.
 */
#include "ReportTemplate.h"

#include "ReportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

class TemplateParser {
public:
    ReportTemplate parse(const QString& text) {
        // Splitting on '\n' alone leaves a trailing '\r' on each line of a CRLF file, which is
        // chopped just below.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Join continuation lines (beginning with a blank) to the line before, so a query can
        // spread over several lines.
        struct Line {
            int number;
            QString text;
        };
        std::vector<Line> joined;
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QString trimmed = line.trimmed();
            // Blank and '#' lines are dropped before any joining, so an indented line after a
            // comment still joins the entry above that comment.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            // An indented line becomes a line of its own when nothing comes before it or when the
            // line before is a section header, so a section header never swallows the line under
            // it.
            if (line.front().isSpace() && !joined.empty() &&
                !joined.back().text.startsWith(QLatin1Char('['))) {
                joined.back().text += QLatin1Char(' ') + trimmed;
                continue;
            }
            // The stored number is that of the entry's first line, so an error in a joined query
            // points to where the query starts.
            joined.push_back({i + 1, trimmed});
        }
        for (const Line& l : joined) {
            m_line = l.number;
            handle(l.text);
        }
        // finish runs only after every line is handled, because its checks need all columns and
        // groups to be known.
        finish();
        return m_t;
    }

private:
    // A positive m_line adds "riga N" to the message; finish sets it to 0, so its errors name no
    // line.
    [[noreturn]] void fail(const QString& why) const {
        if (m_line > 0)
            throw ReportError(
                ReportErrorKind::TemplateInvalid,
                QStringLiteral("Modello di report non valido, riga %1: %2").arg(m_line).arg(why));
        throw ReportError(ReportErrorKind::TemplateInvalid,
                          QStringLiteral("Modello di report non valido: %1").arg(why));
    }

    void handle(const QString& line) {
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                fail(QStringLiteral("sezione scritta male"));
            // The brackets are stripped and the name is trimmed and lower-cased, so "[ Group ]" is
            // the same as "[group]".
            m_section = line.mid(1, line.size() - 2).trimmed().toLower();
            // Each [group] header appends a new Group, and later group keys fill the last one, so
            // groups keep the order in which they are written.
            if (m_section == QLatin1String("group"))
                m_t.groups.emplace_back();
            else if (m_section == QLatin1String("totals"))
                m_t.totals.present = true;
            else if (m_section == QLatin1String("chart"))
                m_t.chart.present = true;
            else if (m_section != QLatin1String("report") && m_section != QLatin1String("columns"))
                fail(QStringLiteral("sezione sconosciuta [%1]").arg(m_section));
            return;
        }
        // Keys written before the first header have nowhere to go.
        if (m_section.isEmpty())
            fail(QStringLiteral("riga fuori da ogni sezione"));
        if (m_section == QLatin1String("columns")) {
            column(line);
            return;
        }
        // A colon at index 0 means an empty key and fails like a line with no colon. Only the
        // first colon splits, so "query: a:b" keeps "a:b" as its value.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            fail(QStringLiteral("attesa una riga \"chiave: valore\""));
        const QString key = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        if (m_section == QLatin1String("report"))
            reportKey(key, value);
        else if (m_section == QLatin1String("group"))
            groupKey(key, value);
        else if (m_section == QLatin1String("totals"))
            totalsKey(key, value);
        else
            chartKey(key, value);
    }

    TextSource textSource(const QString& value) {
        // For "formula Titolo" this gives kind "formula" and rest "Titolo". With no blank,
        // left(-1) gives the whole value and rest is empty, which fails.
        const qsizetype blank = value.indexOf(QLatin1Char(' '));
        const QString kind = value.left(blank).toLower();
        const QString rest = blank < 0 ? QString() : value.mid(blank + 1).trimmed();
        if (rest.isEmpty())
            fail(QStringLiteral("atteso \"formula NOME\", \"field CAMPO\" o \"text TESTO\""));
        if (kind == QLatin1String("formula"))
            return {TextSource::Formula, rest};
        if (kind == QLatin1String("field"))
            return {TextSource::Field, rest};
        if (kind == QLatin1String("text"))
            return {TextSource::Fixed, rest};
        // fail is [[noreturn]], so an unknown kind needs no return after it.
        fail(QStringLiteral("atteso \"formula NOME\", \"field CAMPO\" o \"text TESTO\""));
    }

    // An empty value splits into one empty part, so "sum:" with nothing after it fails like
    // "a,,b".
    QStringList fieldList(const QString& value) {
        QStringList out;
        for (const QString& part : value.split(QLatin1Char(','))) {
            const QString f = part.trimmed();
            if (f.isEmpty())
                fail(QStringLiteral("elenco di campi con un nome vuoto"));
            out << f;
        }
        return out;
    }

    void reportKey(const QString& key, const QString& value) {
        if (key == QLatin1String("title")) {
            // A repeated title or subtitle key appends another source rather than replacing the
            // earlier one.
            m_t.title.push_back(textSource(value));
        } else if (key == QLatin1String("subtitle")) {
            m_t.subtitle.push_back(textSource(value));
        } else if (key == QLatin1String("table")) {
            m_t.table = value;
        } else if (key == QLatin1String("query")) {
            m_t.query = value;
        } else if (key == QLatin1String("rows")) {
            m_t.rowsName = value;
        } else if (key == QLatin1String("select")) {
            m_t.selection = value;
        } else if (key == QLatin1String("conditions")) {
            // Only a bare file name is accepted, because loadTemplate resolves it against the
            // template's folder.
            if (value.isEmpty() || value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\')))
                fail(QStringLiteral("il file delle condizioni va dato col solo nome"));
            m_t.conditionsFile = value;
        } else if (key == QLatin1String("details")) {
            if (value.compare(QLatin1String("show"), Qt::CaseInsensitive) == 0)
                m_t.details = true;
            else if (value.compare(QLatin1String("hide"), Qt::CaseInsensitive) == 0)
                m_t.details = false;
            else
                fail(QStringLiteral("details vale show o hide: %1").arg(value));
        } else if (key == QLatin1String("sort")) {
            // "Data desc" sorts descending, while "Data" or "Data asc" sorts ascending, and more
            // than two words fail. The item has already been trimmed and found non-empty, so
            // words.front() always exists.
            for (const QString& item : fieldList(value)) {
                const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                SortKey k{words.front()};
                if (words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0)
                    k.descending = true;
                else if (words.size() != 1 &&
                         !(words.size() == 2 &&
                           words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0))
                    fail(QStringLiteral("ordinamento non valido: %1").arg(item));
                m_t.sort.push_back(k);
            }
        } else if (key == QLatin1String("orientation")) {
            if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
                m_t.landscape = true;
            else if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
                m_t.landscape = false;
            else
                fail(QStringLiteral("orientamento sconosciuto: %1").arg(value));
        } else {
            fail(QStringLiteral("chiave sconosciuta: %1").arg(key));
        }
    }

    void groupKey(const QString& key, const QString& value) {
        // back() is safe because a group key is only reached in the group section, and entering
        // that section always adds a Group.
        Group& g = m_t.groups.back();
        if (key == QLatin1String("field"))
            g.field = value;
        else if (key == QLatin1String("header"))
            g.header = value;
        else if (key == QLatin1String("footer"))
            g.footer = value;
        else if (key == QLatin1String("sum"))
            g.sums = fieldList(value);
        else
            fail(QStringLiteral("chiave sconosciuta: %1").arg(key));
    }

    void totalsKey(const QString& key, const QString& value) {
        if (key == QLatin1String("label"))
            m_t.totals.label = value;
        else if (key == QLatin1String("sum"))
            m_t.totals.sums = fieldList(value);
        else
            fail(QStringLiteral("chiave sconosciuta: %1").arg(key));
    }

    void chartKey(const QString& key, const QString& value) {
        if (key == QLatin1String("group"))
            m_t.chart.group = value;
        else if (key == QLatin1String("sum"))
            m_t.chart.sum = value;
        else if (key == QLatin1String("title"))
            m_t.chart.title = value;
        else
            fail(QStringLiteral("chiave sconosciuta: %1").arg(key));
    }

    // field | caption | width in mm | format
    void column(const QString& line) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // There must be exactly three '|', so a caption can never contain one.
        if (parts.size() != 4)
            fail(QStringLiteral("una colonna si scrive \"campo | intestazione | larghezza | formato\""));
        Column c;
        c.field = parts[0].trimmed();
        c.caption = parts[1].trimmed();
        bool ok = false;
        c.widthMm = parts[2].trimmed().toDouble(&ok);
        if (c.field.isEmpty() || !ok || !std::isfinite(c.widthMm) || c.widthMm <= 0)
            fail(QStringLiteral("colonna senza campo o con larghezza non valida"));
        const QString format = parts[3].trimmed().toLower();
        if (format == QLatin1String("text"))
            c.format = ColumnFormat::Text;
        else if (format == QLatin1String("date"))
            c.format = ColumnFormat::Date;
        else if (format == QLatin1String("amount"))
            c.format = ColumnFormat::Amount;
        else if (format == QLatin1String("integer"))
            c.format = ColumnFormat::Integer;
        else if (format == QLatin1String("boolean"))
            c.format = ColumnFormat::Boolean;
        else
            fail(QStringLiteral("formato sconosciuto: %1").arg(format));
        m_t.columns.push_back(c);
    }

    // Sum and chart fields are matched to columns without regard to case.
    bool isColumn(const QString& field) const {
        for (const Column& c : m_t.columns)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    void finish() {
        m_line = 0;
        // Comparing the two emptiness tests rejects both having none and having both.
        if (m_t.table.isEmpty() == m_t.query.isEmpty())
            fail(QStringLiteral("serve una tabella (table) oppure una query, non tutte e due"));
        // With a query and no rows name, selection formulas call the rows "query".
        if (!m_t.query.isEmpty() && m_t.rowsName.isEmpty())
            m_t.rowsName = QStringLiteral("query");
        if (m_t.columns.empty())
            fail(QStringLiteral("nessuna colonna"));
        const auto checkSums = [this](const QStringList& sums) {
            for (const QString& s : sums)
                if (!isColumn(s))
                    fail(QStringLiteral("il campo sommato %1 non è una colonna").arg(s));
        };
        for (const Group& g : m_t.groups) {
            if (g.field.isEmpty())
                fail(QStringLiteral("gruppo senza campo"));
            checkSums(g.sums);
        }
        checkSums(m_t.totals.sums);
        if (m_t.chart.present) {
            const Group* group = nullptr;
            // Without a break, when several groups break on the same field the last of them is the
            // one checked.
            for (const Group& g : m_t.groups)
                if (g.field.compare(m_t.chart.group, Qt::CaseInsensitive) == 0)
                    group = &g;
            // The chart needs a group whose field matches chart.group and whose sums include
            // chart.sum. A missing group or a sum that group lacks both fail here.
            if (!group || !group->sums.contains(m_t.chart.sum, Qt::CaseInsensitive))
                fail(QStringLiteral("il grafico deve mostrare la somma di un gruppo"));
        }
    }

    ReportTemplate m_t;
    QString m_section;
    int m_line = 0;
};

} // namespace

ReportTemplate parseTemplate(const QString& text) {
    return TemplateParser().parse(text);
}

namespace {

QString readTemplateFile(const QString& path) {
    QFile file(path);
    // An empty path, a path that is not a regular file, and a failed open all give TemplateMissing
    // with the path in the message.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw ReportError(ReportErrorKind::TemplateMissing,
                          QStringLiteral("Impossibile aprire il modello di report: %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

NamedConditions parseConditions(const QString& text) {
    NamedConditions out;
    QString pendingName;
    int lineNumber = 0;
    const auto fail = [&lineNumber](const QString& why) {
        throw ReportError(
            ReportErrorKind::TemplateInvalid,
            QStringLiteral("File delle condizioni non valido (riga %1): %2").arg(lineNumber).arg(why));
    };
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        // Every '\r' is removed, not only a trailing one.
        const QString line = QString(raw).remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // An indented line extends the condition above it with one blank. An indented first entry
        // has no condition yet, so it fails.
        if (line.front().isSpace()) {
            if (pendingName.isEmpty())
                fail(QStringLiteral("continuazione senza una condizione sopra"));
            out[pendingName] += QLatin1Char(' ') + trimmed;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = line.left(eq).trimmed();
        // eq <= 0 covers both a line with no '=' and one that begins with it. The name may hold
        // only letters, digits and '_'.
        if (eq <= 0 || name.isEmpty() || !std::all_of(name.begin(), name.end(), [](QChar c) {
                return c.isLetterOrNumber() || c == QLatin1Char('_');
            }))
            fail(QStringLiteral("attesa una riga \"Nome = condizione\""));
        // Names are kept in lower case, so "Attivi" and "attivi" count as the same condition and
        // the second one fails as a repeat.
        pendingName = name.toLower();
        if (out.contains(pendingName))
            fail(QStringLiteral("condizione ripetuta: %1").arg(name));
        // Only the first '=' splits the line, so the condition itself may contain '='.
        out.insert(pendingName, line.mid(eq + 1).trimmed());
    }
    return out;
}

ReportTemplate loadTemplate(const QString& path) {
    ReportTemplate t = parseTemplate(readTemplateFile(path));
    // The conditions file is found beside the template: for "/modelli/r.txt" naming "cond.txt", it
    // reads "/modelli/cond.txt".
    if (!t.conditionsFile.isEmpty())
        t.conditions = parseConditions(readTemplateFile(QFileInfo(path).dir().filePath(t.conditionsFile)));
    return t;
}

} // namespace platform::report
