#pragma once
// The enrolment fee's recording as plain functions: the enrolments already recorded with the same
// end, and the recording itself in one transaction.
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>
#include <functional>

namespace payments {

inline constexpr const char* kDomandaIscrizionePresente =
    "Iscrizione gia' presente in archivio. Correggere dati versamento registrato? (Data fine iscrizione "
    "non rimarrà quella già registrata)";

// The keys of the member's enrolments (tipo_rata "iscrizione" in any case) that end on `fine`,
// annulled ones left out, in the order they were recorded.
QList<qint64> iscrizioniUguali(const QSqlDatabase& db, qint64 codiceVisivo, const QDate& fine);

// In one transaction: each replaced enrolment annulled when it already has a receipt number (the
// number is never given again) or deleted when it has none, the new payment row written, the
// member's enrolment end (Anagrafica.DataFineIscrizione, by the member's key) moved to `fine`, and
// `nellaTransazione` run with the new row's key (the receipt's number and marking). Any failure
// rolls everything back and throws DatabaseError. The new row's key.
qint64 registraIscrizione(const QSqlDatabase& db, const QVariantMap& riga, const QList<qint64>& sostituite,
                          qint64 codiceSocio, const QDate& fine,
                          const std::function<void(qint64 idPagamento)>& nellaTransazione);

} // namespace payments
