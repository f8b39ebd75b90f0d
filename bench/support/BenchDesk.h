#pragma once
// What the desk benchmarks share: boxes that answer at once, the main connection, statements
// prepared as the plain comparisons prepare them, and the desk opened on a database folder.
#include "platform/Dialogs.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace bench {

class BenchDialogs : public platform::Dialogs {
public:
    platform::Answer message(const platform::MessageRequest&) override { return platform::Answer::Ok; }
    std::optional<QString> input(const platform::InputRequest&) override { return answer; }
    std::optional<QString> answer; // what the next input box answers (nothing: cancelled)
};

QSqlDatabase db();

// A forward-only statement prepared once; a statement that does not prepare ends the run.
QSqlQuery prepared(const QSqlDatabase& d, const QString& sql);

// Runs a statement prepared there and then, reading every column of every row forward, as a
// plain comparison reads a whole result; the number of values read.
qint64 readWhole(const QSqlDatabase& d, const QString& sql);

// Generates the data of a benchmark once into `folder`: unless `marker` is there, a new main database
// is made, `fill` runs in one transaction with the journal off, the tables are analysed and the
// marker written.
void generateOnce(const QString& folder, const char* marker,
                  const std::function<void(const QSqlDatabase&)>& fill);

// The main database of `dataFolder` and a reports database in `programFolder` opened under the
// program's connections, the program's folder set and its windows registered.
void openDesk(const QString& dataFolder, const QString& programFolder);
// The windows unloaded and the boxes taken back.
void closeDesk();

// A desk benchmark's whole run: the data of `name` (under RIDEVO_BENCH_DATA, by default the build's
// bench-data) generated once by `fill`, its folder put in `dataFolder`, the desk opened on it with
// boxes that answer at once and the clock fixed at 15 March 2024 10:00, the benchmarks run.
int runOnDesk(int argc, char** argv, const QString& name, const char* marker,
              const std::function<void(const QSqlDatabase&)>& fill, QString& dataFolder);

} // namespace bench
