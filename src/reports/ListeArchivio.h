#pragma once
// The three lists of the whole register that the card prints without a dialog: the members' status
// list (over anagrafica_ricerca, rebuilt from every member and subscription), the members' book and
// the contacts list (straight from the main database).
#include <QString>
#include <span>

namespace reports {

struct ListaArchivio {
    const char* comando; // the card's control
    const char* modello; // the template's file name
    const char* titoloFinestra;
    bool daReport;          // reads the reports database (else the main one)
    bool archivioNonVuoto;  // refused with "L'archivio soci è vuoto." on an empty register
    bool svuotaFormulaDopo; // formula 0 emptied after the run too (it is emptied before every run)
};

std::span<const ListaArchivio> listeArchivio();
const ListaArchivio* listaArchivio(const QString& comando);

} // namespace reports
