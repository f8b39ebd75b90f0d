#include "ClubFees.h"

#include <algorithm>

namespace simulation {

using platform::Money;

namespace {

// The kinds of the fee dialog's list: months covered, price and whether the setting rounds it.
struct Genere {
    const char* testo;
    int mesi; // 0: a daily entry
    Money Listino::*prezzo;
    bool arrotondata;
};

const Genere kGeneri[] = {
    {"mensile", 1, &Listino::mensile, false},
    {"bimestrale", 2, &Listino::bimestrale, true},
    {"trimestrale", 3, &Listino::trimestrale, true},
    {"quadrimestrale ", 4, &Listino::quadrimestrale, true},
    {"semestrale", 6, &Listino::semestrale, true},
    {"nove mesi", 9, &Listino::noveMesi, true},
    {"annuale", 12, &Listino::annuale, true},
    {"ingresso giornaliero", 0, &Listino::giornaliero, false},
};

const Genere* genere(const QString& testo) {
    for (const Genere& g : kGeneri)
        if (QString::fromLatin1(g.testo).trimmed().compare(testo.trimmed(), Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

// To whole euros, a half going up.
Money aUnità(Money importo) {
    return Money::fromUnits((importo.cents() + 50) / 100);
}

// What the instalments after the first share of the plan's total, each rounded to the cent with a
// half going up.
Money rataSuccessiva(const Listino& l) {
    const qint64 resto = (l.quotaTotale - l.primaRata).cents();
    const qint64 parti = l.numeroRate - 1;
    return Money::fromCents((2 * resto + parti) / (2 * parti));
}

} // namespace

const Listino& listino() {
    static const Listino l{
        // Prices that whole-euro rounding moves up (85,50, 229,90), down (119,40, 330,45) or leaves
        // (155, 420); a month and a daily entry that it would move if it touched them.
        .mensile = Money::fromCents(4460),
        .bimestrale = Money::fromCents(8550),
        .trimestrale = Money::fromCents(11940),
        .quadrimestrale = Money::fromUnits(155),
        .semestrale = Money::fromCents(22990),
        .noveMesi = Money::fromCents(33045),
        .annuale = Money::fromUnits(420),
        .giornaliero = Money::fromCents(750),
        // Four months in three instalments a month apart: the last covers the two months left. The
        // following instalments share 266,67, each 133,335 rounded.
        .durataMesi = 4,
        .numeroRate = 3,
        .cadenzaMesi = 1,
        .quotaTotale = Money::fromUnits(400),
        .primaRata = Money::fromCents(13333),
    };
    return l;
}

QDate piùMesi(const QDate& giorno, int mesi) {
    const int indice = giorno.year() * 12 + (giorno.month() - 1) + mesi;
    const int anno = indice / 12;
    const int mese = indice % 12 + 1;
    return QDate(anno, mese, std::min(giorno.day(), QDate(anno, mese, 1).daysInMonth()));
}

Proposta propostaQuota(const Conto& conto, const QString& tipo, bool arrotondamenti, const QDate& oggi) {
    const bool debito = conto.residuo > Money();
    const Genere* g = genere(debito ? conto.tipoDebito : tipo);
    Proposta p;
    if (g == nullptr)
        return p;
    p.tipo = QString::fromLatin1(g->testo);
    p.genere = g->mesi == 0 ? Proposta::Genere::Giornaliero : Proposta::Genere::Periodo;
    p.inizio = conto.fine.addDays(1);
    if (debito) {
        p.dovuta = conto.residuo;
        p.fine = p.inizio;
    } else {
        p.dovuta = listino().*(g->prezzo);
        if (arrotondamenti && g->arrotondata)
            p.dovuta = aUnità(p.dovuta);
        p.fine = piùMesi(p.inizio, g->mesi).addDays(-1);
    }
    // A daily entry's row covers the day it is paid.
    if (p.genere == Proposta::Genere::Giornaliero)
        p.inizio = p.fine = oggi;
    return p;
}

Proposta propostaRata(const Conto& conto, int ultimaRata) {
    const Listino& l = listino();
    const bool debito = conto.residuo > Money();
    Proposta p;
    p.rata = ultimaRata == 0 ? 1 : ultimaRata + (debito ? 0 : 1);
    if (p.rata > l.numeroRate)
        p.rata = 1;
    p.tipo = QStringLiteral("Rata %1").arg(p.rata);
    p.inizio = conto.fine.addDays(1);
    if (debito) {
        p.dovuta = conto.residuo;
        p.fine = p.inizio;
        return p;
    }
    p.dovuta = p.rata == 1 ? l.primaRata : rataSuccessiva(l);
    const int mesi =
        p.rata < l.numeroRate ? l.cadenzaMesi : l.durataMesi - (l.numeroRate - 1) * l.cadenzaMesi;
    p.fine = piùMesi(p.inizio, mesi).addDays(-1);
    return p;
}

Proposta propostaIscrizione(const Conto& conto, Money importo) {
    Proposta p;
    p.genere = Proposta::Genere::Iscrizione;
    p.tipo = QStringLiteral("iscrizione");
    p.dovuta = importo;
    p.inizio = conto.fineIscrizione.addDays(1);
    p.fine = piùMesi(conto.fineIscrizione, 12);
    return p;
}

void registra(Conto& conto, const Proposta& p, Money versato, const QDate& oggi) {
    switch (p.genere) {
    case Proposta::Genere::Iscrizione:
        conto.fineIscrizione = p.fine;
        return;
    case Proposta::Genere::Giornaliero:
        conto.fineIscrizione = std::max(conto.fineIscrizione, oggi);
        break;
    case Proposta::Genere::Periodo:
        conto.fine = p.fine;
        break;
    }
    conto.residuo = std::max(Money(), p.dovuta - versato);
    if (conto.residuo > Money())
        conto.tipoDebito = p.tipo;
}

} // namespace simulation
