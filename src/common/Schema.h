#pragma once
// The schema of the two database files, as a list of migrations each.
#include "platform/Database.h"

#include <QSqlDatabase>

namespace common {

// QtSql connection names of the main database and of the reports database.
inline constexpr const char* kMainConnection = "main";
inline constexpr const char* kReportsConnection = "reports";

// The open connection to the main database.
inline QSqlDatabase mainDatabase(bool open = true) {
    return QSqlDatabase::database(QLatin1String(kMainConnection), open);
}

std::vector<platform::Migration> mainMigrations();
std::vector<platform::Migration> reportsMigrations();

// The tables of each area, put together into the first migration of the main database.
QStringList startupTables(); // SchemaStartup.cpp
// The columns of a weekly shift table (Turni, TurniNew), after "CREATE TABLE name (".
QString shiftColumns();     // SchemaStartup.cpp
QStringList memberTables(); // SchemaMembers.cpp
// The columns of Pagamenti_1 after its key (SchemaMembers.cpp); pagamenti2 holds them too.
QString paymentColumns();
// The tables of later changes, each a migration of its own.
QStringList subscriptionTables(); // SchemaSubscriptions.cpp: version 3
// The planning's catalogues, the future shifts and the keys of shifts and enrolments: version 4.
QStringList activityTables();            // SchemaActivities.cpp
QStringList memberSubscriptionColumns(); // SchemaMemberSubscriptions.cpp: version 5
QStringList paymentIndexes();            // SchemaPayments.cpp: version 6
// pagamenti2 (SchemaPayments.cpp): version 3 of the reports database.
QStringList paymentWorkTables();
// The reports database's work tables of the member search and lists: anagrafica_ricerca,
// ReportIngressi and ReportsIngressiAppoggio (SchemaQueries.cpp): version 1.
QStringList searchWorkTables();
// frequentatori, the subscribers per day (SchemaQueries.cpp): version 4 of the reports database.
QStringList subscriberWorkTables();
// sociinattivi, the inactive members (SchemaQueries.cpp): version 7 of the main database.
QStringList inactiveMembersTables();
// ricariche_sospese, the prepaid recharges begun on a card and not yet settled (SchemaMembers.cpp):
// version 8 of the main database.
QStringList rechargeRecordTables();
// The reports database's work tables of the transit history and the presence times: version 2.
QStringList readerWorkTables(); // SchemaReaders.cpp
// IscrizioniTurni, the enrolment reports' rows (SchemaEnrolments.cpp): version 5.
QStringList enrolmentWorkTables();

} // namespace common
