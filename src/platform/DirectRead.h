#pragma once
// The rows of a select the driver keeps prepared, read straight from the engine. The driver builds a
// statement's fields again at every run and copies each value twice; a card reruns the same few
// statements at every move. Read here, each value is the one the driver would give. A statement that
// writes a row at a time runs here alike, its values bound as the driver binds them.
#include "Database.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform::direct {

// Where each row's key is: nowhere, in the column at `column`, or in the column called `name`
// (compared as the driver's record compares names). The key's column is left out of the values.
struct Key {
    int column = -1;
    const char* name = nullptr;
};

struct Rows {
    std::vector<std::pair<qint64, QVariantList>> rows; // each row's key (0 without one) and values
    bool more = false;                                 // rows follow the ones asked for
    int keyColumn = -1;
    QByteArray shape; // when asked for: what the driver's fields of this run are made of (shapeOf)
};

// Runs the prepared select with the values bound as the driver binds them and reads up to maxRows
// rows. Nothing when the driver must run it itself: a value it binds its own way, a statement that
// reads no rows or writes, one the connection has finalized, an error (the driver then reports it as
// it always has).
std::optional<Rows> read(QSqlQuery& prepared, const QVariantList& params, size_t maxRows = SIZE_MAX,
                         Key key = {}, bool shape = false);

// Runs the prepared select as read() does and hands each row to `each` as it is stepped, keeping
// none. True when every row was handed over; false, no row handed, when the driver must run it (as
// for read()). Throws DatabaseError as the driver's run would when the engine stops after rows were
// handed over.
bool walk(QSqlQuery& prepared, const QVariantList& params, const std::function<void(const RowView&)>& each);

// Runs the prepared statement that writes (it reads no rows) to its end, with the values bound as the
// driver binds them: a loop writing a row at a time pays the driver's building of each run otherwise.
// False, nothing run, when the driver must run it itself: a value it binds its own way, a statement
// that reads rows, one the connection has finalized. Throws DatabaseError as the driver's run would
// when the engine refuses it (the engine has undone the failed statement).
bool write(QSqlQuery& prepared, const QVariantList& params);

// The shape of a query the driver has just run (see Rows::shape): the driver's fields are the same
// for runs of the same shape.
QByteArray shapeOf(const QSqlQuery& ran);

} // namespace platform::direct
