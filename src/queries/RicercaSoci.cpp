/*
 * Holds the search types in one static table, each with what choosing it puts on the window, and a
 * second table of the lists that print at once, both looked up by exact text. The fills build the
 * tail of an INSERT … SELECT (filter, bound values, order) and pass it to riempiRicerca;
 * aggiungiSocio appends one member without emptying the work table, and svuotaRicerca only empties
 * it.
 */
#include "RicercaSoci.h"

#include "Riempimento.h"
#include "platform/Database.h"

#include <array>

namespace queries {

using namespace riempimento;

namespace {

// Shared aspects: several types point at the same value, so changing one changes every type that
// uses it.
const AspettoTipo kAbbonamenti{Criteri::Abbonamenti, true, nullptr, "Abbonamenti"};
const AspettoTipo kPeriodoIngressi{Criteri::Periodo, true, "Command9", nullptr};
const AspettoTipo kSubito{Criteri::StampaSubito, false, nullptr, nullptr};

struct Tipo {
    const char* nome;
    AspettoTipo aspetto;
};

// The lookups compare the whole text exactly, so each name here must match the caller's text
// character for character, including the doubled space in the group entry.
const std::array<Tipo, 21> kTipi = {{
    {"Abbonamento", kAbbonamenti},
    {"Certificato medico", {Criteri::Certificati, true, nullptr, "Certificati"}},
    {"Compleanno", {Criteri::PeriodoOggi, false, "Command10", nullptr}},
    {"Data di nascita", {Criteri::Periodo, true, "CmdDataNascita", nullptr}},
    {"Data inizio associazione", {Criteri::Periodo, true, "CmdInizioAssociazione", nullptr}},
    {"Data ultimo ingresso", {Criteri::UltimoIngresso, false, "Command9", nullptr}},
    {"Nome e cognome", {Criteri::NomeCognome, true, "CmdNomeCognome", nullptr}},
    {"Numero utenti in regola", kSubito},
    {"Pagamenti in Sospeso", kSubito},
    {"Utenti con ingressi nel periodo", kPeriodoIngressi},
    {"Utenti con ingressi nel periodo  x gruppo abbonamenti", kPeriodoIngressi},
    {"Utenti con ingressi nel periodo x Abbonamento", kPeriodoIngressi},
    {"Utenti in regola", kSubito},
    {"Utenti in regola x abbonamenti", kSubito},
    {"Utenti in regola x gruppo abbonamenti", kSubito},
    {"Utenti non in regola", kSubito},
    {"Utenti non in regola x abbonamenti", kSubito},
    {"Utenti non in regola x abbonamento singolo",
     {Criteri::Abbonamenti, true, nullptr, "Utenti non in regola x abbonamento singolo"}},
    {"Utenti non in regola x gruppo abbonamenti", kSubito},
    {"Utenti senza ingressi nel periodo", kPeriodoIngressi},
    {"Utenti senza ingressi nel periodo x Abbonamento", kPeriodoIngressi},
}};

// Every type using kSubito has an entry here, and listaImmediata returns nullptr for any other
// type. Pagamenti in Sospeso is the only entry with no title and no emptying afterwards.
const ListaImmediata kListe[] = {
    {"Utenti in regola", "sociinregola.rpt", " Soci in regola ", true, false},
    {"Utenti in regola x abbonamenti", "sociinregolaxabbonamenti.rpt", " Soci in regola per abbonamento ",
     true, false},
    {"Utenti in regola x gruppo abbonamenti", "sociinregolaxgruppoabbonamenti.rpt",
     " Soci in regola per gruppo abbonamenti ", true, false},
    {"Numero utenti in regola", "sociinregolatotali.rpt", " Numero soci in regola per abbonamento ", true,
     false},
    // The not-in-order lists empty formula 0 after printing too, so their title never reaches the
    // next report that leaves it alone.
    {"Utenti non in regola", "socinoninregola.rpt", " Soci non in regola ", true, false},
    {"Utenti non in regola x abbonamenti", "socinoninregolaxabbonamenti.rpt",
     " Soci non in regola per abbonamento ", true, false},
    {"Utenti non in regola x gruppo abbonamenti", "socinoninregolaxgruppoabbonamenti.rpt",
     " Soci non in regola per gruppo abbonamenti ", true, false},
    {"Pagamenti in Sospeso", "pagamentiincompleti.rpt", nullptr, false, true},
};

} // namespace

// Built once, on the first call, from kTipi in table order, so list positions follow the table.
const QStringList& tipiRicerca() {
    static const QStringList tipi = [] {
        QStringList out;
        for (const Tipo& t : kTipi)
            out << QString::fromUtf8(t.nome);
        return out;
    }();
    return tipi;
}

// Returns a pointer into the static table, valid for the whole run. Each call converts the names
// from UTF-8 again and stops at the first match.
const AspettoTipo* aspettoTipo(const QString& tipo) {
    for (const Tipo& t : kTipi)
        if (tipo == QString::fromUtf8(t.nome))
            return &t.aspetto;
    return nullptr;
}

// The accented names are decoded from UTF-8. Their text is what cercaPerScelta binds against
// DesCertificato.
const QStringList& tipiCertificato() {
    static const QStringList tipi = {QString::fromUtf8("Idoneità non agonistica"),
                                     QString::fromUtf8("Idoneità agonistica"), QStringLiteral("Altro")};
    return tipi;
}

std::span<const ListaImmediata> listeImmediate() {
    return kListe;
}

const ListaImmediata* listaImmediata(const QString& tipo) {
    for (const ListaImmediata& l : kListe)
        if (tipo == QString::fromUtf8(l.tipo))
            return &l;
    return nullptr;
}

// Any type other than the two named gets the certificate title, so Certificato medico needs no
// case of its own.
QString titoloScelta(const QString& tipo, const QString& scelta) {
    if (tipo == QLatin1String("Abbonamento"))
        return QStringLiteral(" Iscritti all'abbonamento  ") + scelta;
    if (tipo == QLatin1String("Utenti non in regola x abbonamento singolo"))
        return QStringLiteral(" Soci non in regola per abbonamento  ") + scelta;
    return QStringLiteral(" Soci con certificato  ") + scelta;
}

// Certificates read the members alone. Every other type joins the subscriptions, giving one row
// per matching subscription, and adds s.rowid after the member key so a member's rows keep a fixed
// order. The choice is bound as a parameter, never pasted into the text.
int cercaPerScelta(const QSqlDatabase& report, const QSqlDatabase& principale, const QString& tipo,
                   const QString& scelta, bool soloAbilitati) {
    const QString filtro = filtroAbilitati(soloAbilitati);
    // Text compares without regard to case, as the register's searches do.
    if (tipo == QLatin1String("Certificato medico"))
        return riempiRicerca(
            report, principale, Sorgente::SoloSoci, false,
            QStringLiteral("WHERE a.DesCertificato = ? COLLATE NOCASE") + filtro + ordineSoci(), {scelta});
    return riempiRicerca(report, principale, Sorgente::SociConAbbonamenti, false,
                         QStringLiteral("WHERE s.NomeAbbonamento = ? COLLATE NOCASE") + filtro +
                             ordineSoci() + QStringLiteral(", s.rowid"),
                         {scelta});
}

int riempiSociAbbonamenti(const QSqlDatabase& report, const QSqlDatabase& principale, ElencoSoci elenco,
                          bool soloAbilitati) {
    // The status list passes no rest at all: no filter and no ORDER BY, so soloAbilitati is
    // ignored and rows come in the engine's order.
    if (elenco == ElencoSoci::Situazione)
        return riempiRicerca(report, principale, Sorgente::SociConAbbonamenti, false, QString(), {});
    // WHERE 1 gives filtroAbilitati's leading AND a clause to join, whether or not it adds
    // anything.
    return riempiRicerca(report, principale, Sorgente::SociConAbbonamenti, true,
                         QStringLiteral("WHERE 1") + filtroAbilitati(soloAbilitati) + ordineSoci() +
                             QStringLiteral(", s.rowid"),
                         {});
}

// Attaches but opens no transaction and does not empty the table. The attachment lives in allegato
// until the function returns.
void aggiungiSocio(const QSqlDatabase& report, const QSqlDatabase& principale, qint64 codice) {
    const auto allegato = queries::riempimento::allegaPrincipale(report, principale);
    aggiungiInRicerca(report, Sorgente::SoloSoci, QStringLiteral("WHERE a.Codice = ?"), {codice});
}

void svuotaRicerca(const QSqlDatabase& report) {
    platform::exec(report, QStringLiteral("DELETE FROM %1").arg(QLatin1String(kTabellaRicerca)));
}

} // namespace queries
