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
#include <limits>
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
// it always has). Throws DatabaseError as the driver's run would when the file stayed held by another
// connection past the wait: the driver would only wait as long again for the same answer.
std::optional<Rows> read(QSqlQuery& prepared, const QVariantList& params, size_t maxRows = SIZE_MAX,
                         Key key = {}, bool shape = false);

// What a run of a select saw of its connection's file: the same mark after two runs of the same
// statement says that they read the same rows (no change to the file in between, by this connection
// or any other, and the statement prepared again for none).
struct Mark {
    const void* statement = nullptr; // the engine's statement that ran
    int prepared = 0;                // how often the engine prepared it again (a schema change)
    unsigned int version = 0;        // the file's data version when the run read it
    qint64 changes = 0;              // the rows this connection had changed
    bool operator==(const Mark&) const = default;
};
// The mark of the run the query has just made, taken before anything else runs on its connection.
Mark markOf(const QSqlQuery& ran);

// How a list's rows are read (see list()).
struct ListRead {
    size_t skip = 0;       // rows stepped past first, as read before
    size_t withValues = 0; // of the keys read after them, how many come with their row's values
    size_t keys = 0;       // keys read after them, every one when SIZE_MAX
    qint64 highest = std::numeric_limits<qint64>::max(); // rows of a higher key are left out
};
// What list() read.
struct List {
    std::vector<qint64> keys;                          // in the select's order
    std::vector<std::pair<qint64, QVariantList>> rows; // the first of them, with their values
    size_t stepped = 0; // rows stepped past after the skipped ones, those left out included
    bool more = false;  // rows follow the ones read
    QByteArray shape;   // of the first row read with its values (see Rows::shape)
    Mark mark;
};
// Runs the prepared select as read() does, its rows' keys in the column `key`: steps past `skip`
// rows, then reads keys, the first `withValues` with their rows' values. Nothing when the driver must
// run it, as for read().
std::optional<List> list(QSqlQuery& prepared, const QVariantList& params, Key key, const ListRead& how);

// Runs the prepared select as read() does and hands each row to `each` as it is stepped, keeping
// none. True when every row was handed over; false, no row handed, when the driver must run it (as
// for read()). Throws DatabaseError as the driver's run would when the engine stops after rows were
// handed over, or finds the file held as read() does.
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
