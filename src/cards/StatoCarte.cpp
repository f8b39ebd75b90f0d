/*
 * Holds the single process-wide card state and the common ending of a failed card operation. The
 * state is a function-local static, built on first use and returned by reference from
 * statoCarte(). azzeraStatoCarte resets that same object in place.
 */
#include "StatoCarte.h"

namespace cards {

namespace {
StatoCarte& stato() {
    static StatoCarte s;
    return s;
}
} // namespace

StatoCarte& statoCarte() {
    return stato();
}

void azzeraStatoCarte() {
    StatoCarte& s = stato();
    // The line is closed before the fields are reset; the LineaBanco object itself is kept.
    s.linea.chiudi();
    s.TipoCarta = 0;
    s.SessioneCarta = false;
    s.ModoPrepagato = 0;
    s.NumeroID = 0;
    s.tempi = TempiLinea{};
}

void fineConErrore(const Banco& banco, const QString& messaggio, bool avviso, const QString& titolo,
                   bool messaggioPrima) {
    const auto mostra = [&] {
        if (!messaggio.isEmpty())
            banco.messaggio(messaggio, avviso ? platform::Icon::Exclamation : platform::Icon::Critical,
                            titolo);
    };
    // The message comes either before the progress window closes or after the members' card is
    // shown. An empty message shows no box, and enabling the card is always the last step.
    if (messaggioPrima)
        mostra();
    banco.schermo.chiudi();
    banco.schermo.scheda();
    if (!messaggioPrima)
        mostra();
    banco.schermo.abilita(true);
}

} // namespace cards
