#include "Schema.h"

namespace common {

QStringList readerWorkTables() {
    return {
        // The transit history's current listing, one row per passage in listing order (rowid).
        QStringLiteral("CREATE TABLE temp (Cognome TEXT, Nome TEXT, Ora TEXT, NumeroBadge TEXT, Data TEXT, "
                       "causale TEXT, nota TEXT)"),
        // The staff presence times, one row per badge and day; -1 hours and minutes mark a day
        // whose stamps do not pair up.
        QStringLiteral("CREATE TABLE presenze (numerobadge TEXT, cognome TEXT, nome TEXT, data TEXT, "
                       "numeroore INTEGER, numerominuti INTEGER)"),
    };
}

} // namespace common
