/*
 * Parses two kinds of text the program hands the report engine: a named formula of the form name =
 * "quoted text", and a selection formula that filters rows. A selection is read by a
 * recursive-descent Parser over its own tokenizer into a tree of shared Nodes, with named
 * conditions expanded in place. bind then resolves each field to its place in the row and its
 * kind, fills in parameters, fixes each comparison's mode and refuses kinds that do not mix.
 * matches evaluates the bound tree against one row, so parse, bind and matches must run in that
 * order. Every failure throws a ReportError carrying its kind and the formula's text.
 */
#include "ReportFormula.h"

#include "ReportError.h"
#include "platform/Clock.h"
#include "platform/Values.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace platform::report {

namespace {

// Returned rather than thrown, so each caller writes the throw and the compiler sees the function
// end there.
ReportError formulaError(const QString& text, const QString& why) {
    return ReportError(ReportErrorKind::FormulaSyntax,
                       QStringLiteral("Formula non valida (%1): %2").arg(why, text));
}

} // namespace

// Blank text yields no formula rather than an error. Otherwise the name is what stands before the
// first '=' and the value must be wholly quoted; for example, Titolo = 'it''s' gives the name
// Titolo and the text it's.
std::optional<NamedFormula> parseNamedFormula(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The first '=' splits the text, so an '=' inside the quoted value stays part of it.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        throw formulaError(text, QStringLiteral("manca il segno ="));
    const QString name = text.left(eq).trimmed();
    if (name.isEmpty())
        throw formulaError(text, QStringLiteral("manca il nome"));
    if (name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('\'')))
        throw formulaError(text, QStringLiteral("nome non valido"));
    const QString rest = text.mid(eq + 1).trimmed();
    // Two characters are the least a quoted value can take: "" gives an empty text.
    if (rest.size() < 2)
        throw formulaError(text, QStringLiteral("manca il testo tra virgolette"));
    const QChar quote = rest.front();
    if ((quote != QLatin1Char('"') && quote != QLatin1Char('\'')) || rest.back() != quote)
        throw formulaError(text, QStringLiteral("il testo deve stare tra virgolette"));
    // Apostrophes inside a double-quoted title are ordinary characters; a doubled quote of the
    // enclosing kind stands for one.
    const QString inner = rest.mid(1, rest.size() - 2);
    const QString doubled = QString(2, quote);
    // Each quote of the enclosing kind must be followed by a second one; a lone one, as in "a"b",
    // is refused.
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == quote) {
            if (i + 1 < inner.size() && inner[i + 1] == quote) {
                ++i;
                continue;
            }
            throw formulaError(text, QStringLiteral("virgolette non chiuse correttamente"));
        }
    }
    // Once every quote has been found paired, replacing each pair from the left leaves exactly one
    // quote for each pair.
    return NamedFormula{name, QString(inner).replace(doubled, QString(quote))};
}

// Turns a date, a date-time or a text into a date, giving an invalid QDate for null or unreadable
// values. A text is read only from its first ten characters, first as yyyy-MM-dd and then as
// dd/MM/yyyy, so a trailing time part is ignored.
QDate dateOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default:
        break;
    }
    const QString s = value.toString().trimmed();
    // A text shorter than ten characters cannot hold either format and gives an invalid date.
    if (s.size() >= 10) {
        QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            d = QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy"));
        return d;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Selection formulas

namespace {

// Kinds of token the tokenizer yields; End marks the end of the text.
enum class Tok { End, Field, Number, Text, Date, Word, Op, LParen, RParen, Comma };

struct Token {
    Tok type = Tok::End;
    QString text; // field reference inside the braces, word, operator, text literal
    double number = 0;
    QDate date;
    qsizetype pos = 0; // 1-based, for the message
};

// Auto leaves the choice of comparison to evaluation time, when neither operand's kind is known.
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
enum class Mode { Number, Text, Date, Auto };

} // namespace

struct SelectionFormula::Node {
    // Today, AddDays, IsEmpty and Param are values like fields and literals.
    enum Type { Or, And, Not, Compare, Field, Literal, Today, AddDays, IsEmpty, Param } type;
    // Or, And, Not, Compare; the operand of AddDays (the date) and of IsEmpty
    std::shared_ptr<Node> left, right;
    // AddDays: the numbers of days added
    std::vector<std::shared_ptr<Node>> args;
    // Used only by Compare nodes; mode is set by bind.
    Op op = Op::Eq;
    Mode mode = Mode::Auto;
    // Field
    QString table, field;
    // 1-based position in the formula text, quoted in messages about a value that is not a field.
    qsizetype pos = 0;
    // Set by bind to the field's position in the row; stays -1 until then.
    int index = -1;
    // Set by bind for fields and parameters; a kind left Unknown lets the comparison mode be
    // decided at evaluation time.
    FieldKind kind = FieldKind::Unknown; // of a field or a literal
    // Literal
    QVariant value;
};

namespace {

using Node = SelectionFormula::Node;
using NodePtr = std::shared_ptr<Node>;

// Bounds on what a selection may hold. The program's formulas stay far below them; past them a text
// would only exhaust the stack of the parser, the binding and the evaluation, which all recurse.
constexpr int kMaxNesting = 64;   // brackets and "not" inside one another
// Counted by newNode, so literals and fields count as well as operators.
constexpr int kMaxTerms = 500;    // operands, comparisons and operators in the whole formula
// So -3 and - 3 are read as numbers, while --3 is refused.
constexpr int kMaxMinusSigns = 1; // in front of one number

// Recursive descent with one token of lookahead in m_tok, read first by the constructor. The
// precedence runs from "or" (loosest) through "and" and "not" to comparisons, and each named
// condition is read by a fresh Parser over that condition's own text.
class Parser {
public:
    // The depth is handed down from the outer parser, so nesting inside named conditions counts
    // toward the same bound; the node count is not handed down, so each condition's text is
    // counted on its own.
    Parser(const QString& text, const NamedConditions& conditions, QStringList expanding = {}, int depth = 0)
        : m_text(text), m_conditions(conditions), m_expanding(std::move(expanding)), m_depth(depth) {
        advance();
    }

    // The whole text must be consumed: in {T.A} = 1 {T.B}, the second field is unexpected text.
    NodePtr parse() {
        NodePtr n = parseOr();
        if (m_tok.type != Tok::End)
            fail(QStringLiteral("testo inatteso"));
        return n;
    }

private:
    // The position reported is that of the current token, and the message carries the whole
    // formula text.
    [[noreturn]] void fail(const QString& why) const {
        throw ReportError(ReportErrorKind::SelectionSyntax,
                          QStringLiteral("Formula di selezione non valida (%1, posizione %2): %3")
                              .arg(why)
                              .arg(m_tok.pos)
                              .arg(m_text));
    }

    bool isWord(const char* w) const {
        return m_tok.type == Tok::Word && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Skips blanks, records the 1-based position of the next token and reads it into m_tok; at the
    // end of the text the token stays of type End.
    void advance() {
        const QString& s = m_text;
        while (m_at < s.size() && s[m_at].isSpace())
            ++m_at;
        m_tok = Token{};
        m_tok.pos = m_at + 1;
        if (m_at >= s.size())
            return;
        const QChar c = s[m_at];
        if (c == QLatin1Char('{')) {
            // A field runs to the first closing brace with no nesting, and its inner text is kept
            // for parseOperand to split.
            const qsizetype close = s.indexOf(QLatin1Char('}'), m_at);
            if (close < 0)
                fail(QStringLiteral("manca la parentesi graffa di chiusura"));
            m_tok.type = Tok::Field;
            m_tok.text = s.mid(m_at + 1, close - m_at - 1);
            m_at = close + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Either quote kind opens a text, and a doubled quote inside stands for one: 'it''s'
            // reads as it's.
            QString value;
            qsizetype i = m_at + 1;
            for (;; ++i) {
                if (i >= s.size())
                    fail(QStringLiteral("testo tra virgolette non chiuso"));
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        value += c;
                        ++i;
                        continue;
                    }
                    break;
                }
                value += s[i];
            }
            m_tok.type = Tok::Text;
            m_tok.text = value;
            m_at = i + 1;
        } else if (c == QLatin1Char('#')) {
            // The text between the two # signs is read by dateOf, so both yyyy-MM-dd and
            // dd/MM/yyyy are accepted.
            const qsizetype close = s.indexOf(QLatin1Char('#'), m_at + 1);
            if (close < 0)
                fail(QStringLiteral("data non chiusa da #"));
            m_tok.type = Tok::Date;
            m_tok.date = dateOf(s.mid(m_at + 1, close - m_at - 1));
            if (!m_tok.date.isValid())
                fail(QStringLiteral("data non valida"));
            m_at = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && m_at + 1 < s.size() && s[m_at + 1].isDigit())) {
            qsizetype i = m_at;
            while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            bool ok = false;
            m_tok.type = Tok::Number;
            m_tok.number = s.mid(m_at, i - m_at).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("numero non valido"));
            m_at = i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype i = m_at;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                ++i;
            m_tok.type = Tok::Word;
            m_tok.text = s.mid(m_at, i - m_at);
            m_at = i;
        } else if (c == QLatin1Char('(')) {
            m_tok.type = Tok::LParen;
            ++m_at;
        } else if (c == QLatin1Char(')')) {
            m_tok.type = Tok::RParen;
            ++m_at;
        } else if (c == QLatin1Char(',')) {
            m_tok.type = Tok::Comma;
            ++m_at;
        } else if (c == QLatin1Char('-')) {
            // A negative number: the only use of a minus sign here.
            const qsizetype pos = m_tok.pos;
            int signs = 0;
            // Minus signs and blanks are gathered together, then the token after them is read by a
            // recursive advance and must be a number, which is negated. The token's position is
            // set back to that of the first minus.
            while (m_at < s.size() && (s[m_at] == QLatin1Char('-') || s[m_at].isSpace()))
                signs += s[m_at++] == QLatin1Char('-') ? 1 : 0;
            if (signs > kMaxMinusSigns)
                fail(QStringLiteral("troppi segni meno"));
            advance();
            if (m_tok.type != Tok::Number)
                fail(QStringLiteral("segno meno non seguito da un numero"));
            m_tok.number = -m_tok.number;
            m_tok.pos = pos;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            // Only =, <, <=, <>, > and >= can result; a pair such as =< becomes = followed by <,
            // which then fails where an operand is expected.
            QString op(c);
            if (m_at + 1 < s.size()) {
                const QChar d = s[m_at + 1];
                if ((c == QLatin1Char('<') && (d == QLatin1Char('=') || d == QLatin1Char('>'))) ||
                    (c == QLatin1Char('>') && d == QLatin1Char('=')))
                    op += d;
            }
            m_tok.type = Tok::Op;
            m_tok.text = op;
            m_at += op.size();
        } else {
            fail(QStringLiteral("carattere non ammesso"));
        }
    }

    // Counts every node made, so no chain of "and"/"or" grows past the bound.
    std::shared_ptr<Node> newNode() {
        // The 501st node made, of any kind, ends the parse.
        if (++m_nodes > kMaxTerms)
            fail(QStringLiteral("formula troppo lunga (più di %1 termini)").arg(kMaxTerms));
        return std::make_shared<Node>();
    }

    // Held while parsing one bracket or "not": past the bound the formula is refused.
    struct Nesting {
        // Counted on construction and given back in the destructor, so the depth also drops when a
        // nested parse returns early; copying is deleted so each count is given back once.
        explicit Nesting(Parser& p) : parser(p) {
            if (++parser.m_depth > kMaxNesting)
                parser.fail(
                    QStringLiteral("troppi livelli di parentesi o di \"not\" (più di %1)").arg(kMaxNesting));
        }
        ~Nesting() { --parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Parser& parser;
    };

    NodePtr binary(Node::Type type, NodePtr l, NodePtr r) {
        auto n = newNode();
        n->type = type;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Left-associative: a or b or c becomes Or(Or(a, b), c). Chains add no nesting level, so only
    // the node bound limits their length.
    NodePtr parseOr() {
        NodePtr n = parseAnd();
        while (isWord("or")) {
            advance();
            n = binary(Node::Or, n, parseAnd());
        }
        return n;
    }

    // "and" binds tighter than "or": a or b and c becomes Or(a, And(b, c)).
    NodePtr parseAnd() {
        NodePtr n = parseNot();
        while (isWord("and")) {
            advance();
            n = binary(Node::And, n, parseNot());
        }
        return n;
    }

    NodePtr parseNot() {
        if (isWord("not")) {
            const Nesting nesting(*this);
            advance();
            // A Not node keeps its operand in left and leaves right empty; not not a nests two
            // levels.
            return binary(Node::Not, parseNot(), nullptr);
        }
        return parseCompare();
    }

    NodePtr parseCompare() {
        // A bracket yields its inner tree directly. Comparing it with anything, as in (a) = 1, is
        // refused.
        if (m_tok.type == Tok::LParen) {
            const Nesting nesting(*this);
            advance();
            NodePtr inner = parseOr();
            if (m_tok.type != Tok::RParen)
                fail(QStringLiteral("manca la parentesi di chiusura"));
            advance();
            if (m_tok.type == Tok::Op)
                fail(QStringLiteral("confronto con un'espressione tra parentesi"));
            return inner;
        }
        // Checked before operands, so a word naming a condition wins over keywords such as today
        // or true; the map is looked up with the word in lower case.
        if (m_tok.type == Tok::Word && m_conditions.contains(m_tok.text.toLower()))
            return namedCondition();
        NodePtr left = parseOperand();
        // An operand with no operator after it is returned as a value; bind decides whether it may
        // stand as a condition.
        if (m_tok.type != Tok::Op)
            return left;
        const QString op = m_tok.text;
        advance();
        NodePtr n = binary(Node::Compare, left, parseOperand());
        // Only >= can reach the last branch, since the tokenizer yields no other operator.
        n->op = op == QLatin1String("=")    ? Op::Eq
                : op == QLatin1String("<>") ? Op::Ne
                : op == QLatin1String("<")  ? Op::Lt
                : op == QLatin1String("<=") ? Op::Le
                : op == QLatin1String(">")  ? Op::Gt
                                            : Op::Ge;
        return n;
    }

    // Takes the current token's position; the caller advances past the token.
    NodePtr literal(FieldKind kind, QVariant value) {
        auto n = newNode();
        n->type = Node::Literal;
        n->kind = kind;
        n->value = std::move(value);
        n->pos = m_tok.pos;
        return n;
    }

    // Fields, numbers, texts, dates, true, false and today consume one token, advanced past at the
    // end. Date(), AddDays, IsEmpty and Param read their own brackets and return early. fail never
    // returns, so no case falls into the next.
    NodePtr parseOperand() {
        NodePtr n;
        switch (m_tok.type) {
        case Tok::Field: {
            n = newNode();
            n->type = Node::Field;
            n->pos = m_tok.pos;
            // Split at the first dot and trimmed, so { Tabella . Campo } works, and {A.B.C} names
            // table A and field B.C.
            const qsizetype dot = m_tok.text.indexOf(QLatin1Char('.'));
            if (dot < 0)
                fail(QStringLiteral("il campo va scritto {Tabella.Campo}"));
            n->table = m_tok.text.left(dot).trimmed();
            n->field = m_tok.text.mid(dot + 1).trimmed();
            if (n->table.isEmpty() || n->field.isEmpty())
                fail(QStringLiteral("il campo va scritto {Tabella.Campo}"));
            break;
        }
        case Tok::Number:
            n = literal(FieldKind::Number, m_tok.number);
            break;
        case Tok::Text:
            n = literal(FieldKind::Text, m_tok.text);
            break;
        case Tok::Date:
            n = literal(FieldKind::Date, m_tok.date);
            break;
        case Tok::Word:
            if (isWord("true") || isWord("false")) {
                n = literal(FieldKind::Boolean, isWord("true"));
                break;
            }
            if (isWord("date"))
                return parseDateCall();
            if (isWord("today")) {
                n = newNode();
                n->type = Node::Today;
                n->kind = FieldKind::Date;
                n->pos = m_tok.pos;
                break;
            }
            if (isWord("adddays") || isWord("isempty"))
                return parseValueCall();
            if (isWord("param"))
                return parseParam();
            fail(QStringLiteral("parola sconosciuta \"%1\"").arg(m_tok.text));
        case Tok::End:
            fail(QStringLiteral("formula incompleta"));
        default:
            fail(QStringLiteral("atteso un campo o un valore"));
        }
        advance();
        return n;
    }

    // A condition of the template's shared rules, standing where a condition may stand; parsed
    // from its own text, so an error in it names that text.
    NodePtr namedCondition() {
        // m_expanding lists the conditions being expanded, so one that reaches itself, directly or
        // through another, is refused. The sub-parser reads the condition's own text, and its
        // errors quote that text. The advance afterwards steps past the condition's name in this
        // parser's text.
        const QString name = m_tok.text.toLower();
        if (m_expanding.contains(name))
            fail(QStringLiteral("la condizione %1 richiama se stessa").arg(m_tok.text));
        const Nesting nesting(*this);
        QStringList expanding = m_expanding;
        expanding << name;
        NodePtr n = Parser(m_conditions.value(name), m_conditions, expanding, m_depth).parse();
        advance();
        if (m_tok.type == Tok::Op)
            fail(QStringLiteral("confronto con una condizione"));
        return n;
    }

    // AddDays(date, days, ...): the date moved by the sum of the days, an empty number counting 0.
    // IsEmpty(value): true when the value is empty (null or blank).
    NodePtr parseValueCall() {
        // AddDays must have at least one day argument; IsEmpty takes exactly one value, so
        // IsEmpty(a, b) fails at the comma. Arguments are operands only, which may themselves be
        // calls, as in AddDays({T.D}, 30, {T.N}).
        const bool addDays = isWord("adddays");
        const QString usage = addDays ? QStringLiteral("AddDays va scritto AddDays(data, giorni, ...)")
                                      : QStringLiteral("IsEmpty va scritto IsEmpty(valore)");
        auto n = newNode();
        n->type = addDays ? Node::AddDays : Node::IsEmpty;
        n->kind = addDays ? FieldKind::Date : FieldKind::Boolean;
        n->pos = m_tok.pos;
        const Nesting nesting(*this);
        advance();
        if (m_tok.type != Tok::LParen)
            fail(usage);
        advance();
        n->left = parseOperand();
        while (addDays && m_tok.type == Tok::Comma) {
            advance();
            n->args.push_back(parseOperand());
        }
        if (m_tok.type != Tok::RParen || (addDays && n->args.empty()))
            fail(usage);
        advance();
        return n;
    }

    // Param(Name): a value the program handed the engine.
    NodePtr parseParam() {
        // The name must be a single word and is kept in field; bind replaces it with the program's
        // value.
        auto n = newNode();
        n->type = Node::Param;
        n->pos = m_tok.pos;
        advance();
        if (m_tok.type != Tok::LParen)
            fail(QStringLiteral("Param va scritto Param(Nome)"));
        advance();
        if (m_tok.type != Tok::Word)
            fail(QStringLiteral("Param va scritto Param(Nome)"));
        n->field = m_tok.text;
        advance();
        if (m_tok.type != Tok::RParen)
            fail(QStringLiteral("Param va scritto Param(Nome)"));
        advance();
        return n;
    }

    // Date(yyyy, mm, dd)
    NodePtr parseDateCall() {
        // Reads three whole numbers separated by commas. A number out of range is a type error
        // rather than a syntax error, and a negative one, read as a number by the tokenizer, is
        // out of range. A day 30 in month 2 passes the ranges but QDate refuses it.
        const qsizetype pos = m_tok.pos;
        advance();
        if (m_tok.type != Tok::LParen)
            fail(QStringLiteral("Date va scritto Date(anno, mese, giorno)"));
        int parts[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            advance();
            if (m_tok.type != Tok::Number)
                fail(QStringLiteral("Date va scritto Date(anno, mese, giorno)"));
            // Whole numbers a date can hold; anything else (1e30, 2.5) would not convert.
            const double number = m_tok.number;
            // The year may run from 1 to 9999, the month from 1 to 12 and the day from 1 to 31.
            const double highest = i == 0 ? 9999 : i == 1 ? 12 : 31;
            if (!(number >= 1 && number <= highest) || number != std::floor(number))
                throw ReportError(ReportErrorKind::SelectionFieldType,
                                  QStringLiteral("Date con numeri fuori intervallo (posizione %1): %2")
                                      .arg(m_tok.pos)
                                      .arg(m_text));
            parts[i] = static_cast<int>(number);
            advance();
            if (m_tok.type != (i < 2 ? Tok::Comma : Tok::RParen))
                fail(QStringLiteral("Date va scritto Date(anno, mese, giorno)"));
        }
        const QDate d(parts[0], parts[1], parts[2]);
        if (!d.isValid())
            fail(QStringLiteral("data non valida"));
        NodePtr n = literal(FieldKind::Date, d);
        // The literal is placed at the word Date rather than at the closing bracket.
        n->pos = pos;
        advance();
        return n;
    }

    const QString& m_text;
    const NamedConditions& m_conditions;
    QStringList m_expanding; // the named conditions being read, to refuse one that calls itself
    // Index of the next character the tokenizer has not read yet.
    qsizetype m_at = 0;
    // The current token: the one the parse methods look at before calling advance.
    Token m_tok;
    int m_depth = 0;
    int m_nodes = 0;
};

// A field is named as {Table.Field} and any other value by its position.
[[noreturn]] void typeError(const Node& n, const QString& why, const QString& formula) {
    const QString what = n.type == Node::Field ? QStringLiteral("{%1.%2}").arg(n.table, n.field)
                                               : QStringLiteral("il valore alla posizione %1").arg(n.pos);
    throw ReportError(
        ReportErrorKind::SelectionFieldType,
        QStringLiteral("Tipo non valido nella formula di selezione: %1 %2: %3").arg(what, why, formula));
}

// Value nodes, as opposed to the Or, And, Not and Compare nodes that are conditions.
bool isValue(const Node& n) {
    return n.type == Node::Field || n.type == Node::Literal || n.type == Node::Today ||
           n.type == Node::AddDays || n.type == Node::IsEmpty || n.type == Node::Param;
}

// Which comparison two operands make, or none when their kinds do not mix.
std::optional<Mode> modeFor(FieldKind a, FieldKind b) {
    // An Unknown kind takes the other side's kind, and two Unknowns leave the choice to evaluation
    // time. For example, Unknown against Text gives Text, Number against Boolean gives Number, and
    // Number against Text gives none.
    if (a == FieldKind::Unknown && b == FieldKind::Unknown)
        return Mode::Auto;
    if (a == FieldKind::Unknown)
        return modeFor(b, b);
    if (b == FieldKind::Unknown)
        return modeFor(a, a);
    const auto numeric = [](FieldKind k) { return k == FieldKind::Number || k == FieldKind::Boolean; };
    if (numeric(a) && numeric(b))
        return Mode::Number;
    // Dates are kept as text, so a text column compares with a date and a date column with text.
    if ((a == FieldKind::Date && (b == FieldKind::Date || b == FieldKind::Text)) ||
        (b == FieldKind::Date && a == FieldKind::Text))
        return Mode::Date;
    if (a == FieldKind::Text && b == FieldKind::Text)
        return Mode::Text;
    return std::nullopt;
}

QString kindName(FieldKind k) {
    switch (k) {
    case FieldKind::Number:
        return QStringLiteral("numero");
    case FieldKind::Boolean:
        return QStringLiteral("booleano");
    case FieldKind::Text:
        return QStringLiteral("testo");
    case FieldKind::Date:
        return QStringLiteral("data");
    default:
        return QStringLiteral("sconosciuto");
    }
}

// Only value nodes standing where a condition belongs are checked. Booleans, values of Unknown
// kind and numeric fields pass; number literals, numeric parameters, texts, dates and today are
// refused, so 5 and {T.B} fails at the 5.
void checkCondition(const Node& n, const QString& formula) {
    if (!isValue(n))
        return;
    // A value standing alone is a condition: a Boolean field (or a 0/1 number) or true/false.
    if (n.kind == FieldKind::Boolean || n.kind == FieldKind::Unknown ||
        (n.kind == FieldKind::Number && n.type == Node::Field))
        return;
    typeError(n, QStringLiteral("(%1) usato come condizione").arg(kindName(n.kind)), formula);
}

using platform::numberOf;

// Null values and texts that are blank after trimming count as empty; 0 does not.
bool emptyValue(const QVariant& v) {
    return platform::isNullValue(v) ||
           (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Fields read the row at the index bind set, so bind must run first. Literals and parameters
// return the value stored in them, the latter filled in by bind. AddDays skips empty day arguments
// and floors each other one, so 2.7 adds 2 and -1.5 takes 2. An invalid date, a day count that is
// not a finite number within 3,000,000, or a result outside QDate's range gives a null value.
QVariant operandValue(const Node& n, const Row& row) {
    switch (n.type) {
    case Node::Field:
        return row[static_cast<size_t>(n.index)];
    case Node::Today:
        return platform::clock().today();
    case Node::IsEmpty:
        return emptyValue(operandValue(*n.left, row));
    case Node::AddDays: {
        const QDate date = dateOf(operandValue(*n.left, row));
        if (!date.isValid())
            return {};
        qint64 days = 0;
        for (const auto& arg : n.args) {
            const QVariant v = operandValue(*arg, row);
            if (emptyValue(v))
                continue;
            const auto d = numberOf(v);
            if (!d || !std::isfinite(*d) || std::fabs(*d) > 3'000'000)
                return {}; // no number of days, or none a date can move by
            days += static_cast<qint64>(std::floor(*d));
        }
        const QDate moved = date.addDays(days);
        return moved.isValid() ? QVariant(moved) : QVariant();
    }
    default:
        return n.value;
    }
}

// Used with numbers, dates and texts; texts compare character by character, so case matters.
template <typename T> bool compareWith(Op op, const T& a, const T& b) {
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return a != b;
    case Op::Lt:
        return a < b;
    case Op::Le:
        return a <= b;
    case Op::Gt:
        return a > b;
    case Op::Ge:
        return a >= b;
    }
    return false;
}

// Null is false and a number is true unless it is 0; any other value falls back to
// QVariant::toBool.
bool truthOf(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return false;
    if (const auto d = numberOf(v))
        return *d != 0;
    return v.toBool();
}

// "and" and "or" stop at their first operand when it decides the result, and a value alone is read
// through truthOf. A comparison with a null side is false, so <> against an empty field is false
// too.
bool evaluate(const Node& n, const Row& row) {
    switch (n.type) {
    case Node::Or:
        return evaluate(*n.left, row) || evaluate(*n.right, row);
    case Node::And:
        return evaluate(*n.left, row) && evaluate(*n.right, row);
    case Node::Not:
        return !evaluate(*n.left, row);
    case Node::Compare:
        break;
    default:
        return truthOf(operandValue(n, row));
    }
    const QVariant a = operandValue(*n.left, row);
    const QVariant b = operandValue(*n.right, row);
    // A comparison with an empty value is false, whatever the operator.
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
        return false;
    Mode mode = n.mode;
    if (mode == Mode::Auto)
        mode = numberOf(a) && numberOf(b) ? Mode::Number : Mode::Text;
    switch (mode) {
    case Mode::Number: {
        const auto x = numberOf(a), y = numberOf(b);
        return x && y && compareWith(n.op, *x, *y);
    }
    case Mode::Date: {
        const QDate x = dateOf(a), y = dateOf(b);
        // A side that does not read as a date makes the comparison false.
        return x.isValid() && y.isValid() && compareWith(n.op, x, y);
    }
    default:
        return compareWith(n.op, a.toString(), b.toString());
    }
}

} // namespace

// Blank text leaves no tree, so bind does nothing and matches accepts every row; the text is kept
// for messages.
SelectionFormula SelectionFormula::parse(const QString& text, const NamedConditions& conditions) {
    SelectionFormula f;
    f.m_text = text;
    if (!text.trimmed().isEmpty())
        f.m_root = Parser(text, conditions).parse();
    return f;
}

// Walks the tree once, filling in field indices, parameter values and comparison modes in place.
// It must run before matches and throws on an unknown table, field or parameter and on kinds that
// do not mix.
void SelectionFormula::bind(const QString& tableName, const std::vector<FieldInfo>& fields,
                            const Parameters& parameters) {
    if (!m_root)
        return;
    const QString& formula = m_text;
    const auto bindNode = [&](auto& self, Node& n) -> void {
        switch (n.type) {
        case Node::Or:
        case Node::And:
            self(self, *n.left);
            self(self, *n.right);
            // Checked after both sides are bound, since a field's or parameter's kind is known
            // only then.
            checkCondition(*n.left, formula);
            checkCondition(*n.right, formula);
            return;
        case Node::Not:
            self(self, *n.left);
            checkCondition(*n.left, formula);
            return;
        case Node::Literal:
        case Node::Today:
            return;
        case Node::IsEmpty:
            self(self, *n.left);
            return;
        case Node::AddDays:
            self(self, *n.left);
            // The date may be a Date, a Text (dates are kept as text) or of Unknown kind; a number
            // or Boolean is refused.
            if (n.left->kind != FieldKind::Date && n.left->kind != FieldKind::Text &&
                n.left->kind != FieldKind::Unknown)
                typeError(*n.left, QStringLiteral("(%1) usato come data").arg(kindName(n.left->kind)),
                          formula);
            for (const auto& arg : n.args) {
                self(self, *arg);
                // A Text argument is refused even if it holds digits.
                if (arg->kind != FieldKind::Number && arg->kind != FieldKind::Unknown)
                    typeError(*arg,
                              QStringLiteral("(%1) usato come numero di giorni").arg(kindName(arg->kind)),
                              formula);
            }
            return;
        case Node::Param: {
            const auto it = parameters.constFind(n.field.toLower());
            if (it == parameters.constEnd())
                throw ReportError(
                    ReportErrorKind::UnknownTableOrField,
                    QStringLiteral("Parametro sconosciuto nella formula di selezione: %1").arg(n.field));
            n.value = *it;
            // The value decides the kind: a QDate is a Date, anything numberOf converts is a
            // Number, and everything else is Text.
            n.kind = it->metaType().id() == QMetaType::QDate ? FieldKind::Date
                     : numberOf(*it)                         ? FieldKind::Number
                                                             : FieldKind::Text;
            return;
        }
        case Node::Field:
            // Only fields of the one bound table are allowed, with case ignored.
            if (n.table.compare(tableName, Qt::CaseInsensitive) != 0)
                throw ReportError(
                    ReportErrorKind::UnknownTableOrField,
                    QStringLiteral("Tabella sconosciuta nella formula di selezione: %1").arg(n.table));
            for (size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].name.compare(n.field, Qt::CaseInsensitive) == 0) {
                    n.index = static_cast<int>(i);
                    n.kind = fields[i].kind;
                    return;
                }
            }
            throw ReportError(ReportErrorKind::UnknownTableOrField,
                              QStringLiteral("Campo sconosciuto nella formula di selezione: {%1.%2}")
                                  .arg(n.table, n.field));
        case Node::Compare: {
            self(self, *n.left);
            self(self, *n.right);
            const auto mode = modeFor(n.left->kind, n.right->kind);
            if (!mode) {
                // The message names a field when one side is a field, so in {T.Nome} = 5, with
                // Nome a text field, it names {T.Nome}.
                const Node& culprit = n.left->type == Node::Field ? *n.left : *n.right;
                const Node& other = &culprit == n.left.get() ? *n.right : *n.left;
                typeError(culprit,
                          QStringLiteral("(%1) confrontato con %2")
                              .arg(kindName(culprit.kind), kindName(other.kind)),
                          formula);
            }
            n.mode = *mode;
            return;
        }
        }
    };
    bindNode(bindNode, *m_root);
    // The root is checked too, so a text field alone, {T.Nome}, is refused while a comparison
    // passes.
    checkCondition(*m_root, formula);
}

bool SelectionFormula::matches(const Row& row) const {
    return !m_root || evaluate(*m_root, row);
}

// Builds a named formula that parseNamedFormula reads back to the same title, doubling each double
// quote: a"b becomes Titolo = "a""b".
QString titleFormula(const QString& title) {
    return QStringLiteral("Titolo = \"") + QString(title).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace platform::report
