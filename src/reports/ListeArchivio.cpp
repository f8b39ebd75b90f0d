#include "ListeArchivio.h"

namespace reports {

namespace {

// Every list empties formula 0 before its run, the contacts list too, so no title left by another
// report prints on it.
const ListaArchivio kListe[] = {
    {"CmdStampaIscritti", "statosoci.rpt", "Archivio clienti", true, false, true},
    {"mnulibrosoci", "soci.rpt", "Libro Soci", false, true, false},
    {"mnucontattisoci", "contattisoci.rpt", "Libro Soci", false, true, false},
};

} // namespace

std::span<const ListaArchivio> listeArchivio() {
    return kListe;
}

const ListaArchivio* listaArchivio(const QString& comando) {
    for (const ListaArchivio& l : kListe)
        if (comando == QLatin1String(l.comando))
            return &l;
    return nullptr;
}

} // namespace reports
