// The settings loaders on oversized settings files: two million lines (in sections the loaders skip,
// or all in the section they read), and one line of 10 MB. Each load is shown beside the least a
// reader must do for the same answers: per loader (the two loaders read the file once each) the
// bytes read, one pass over the lines, each header compared with the sections asked and, in the
// first section of each of those names, each key compared with the keys asked, the first value of
// each kept and only those made text; then, for the settings' loader, the reader table read through
// SQLite's C API.
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kLines = 2000000;

QTemporaryDir* folder = nullptr;

QString filePath(const char* name) {
    return folder->filePath(QString::fromLatin1(name));
}

const QByteArray kServerAndOptions =
    "[Server]\r\nDirDB=\r\n"
    "[Opzioni]\r\nNomiNuovi=Vero\r\nTipoIscrizione=FineAnno\r\nStamparicevuta=Mai\r\n";
const QByteArray kImpostazioniKeys = "Polling=100\r\nCodiceChip=AB12\r\nSerialeOnLine=2\r\nChip=Si\r\n"
                                     "OnLine=Si\r\nNome=abc\r\nGiorniTolleranza=5\r\nInizioRicevute=10\r\n";

// Filler sections first, so every key the loaders want stands at the end of the file.
QByteArray settingsTail() {
    return kServerAndOptions + "[Impostazioni]\r\n" + kImpostazioniKeys;
}

void writeManyLines(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 0; i < kLines; ++i) {
        if (i % 1000 == 0) {
            f.write(chunk);
            chunk.clear();
            chunk += "[Riempitivo" + QByteArray::number(i / 1000) + "]\r\n";
        }
        chunk += "Chiave" + QByteArray::number(i) + "=valore " + QByteArray::number(i) + "\r\n";
    }
    f.write(chunk);
    f.write(settingsTail());
}

// The same lines inside the section the loader reads, so every one of them is a key it must pass.
void writeManyKeysInImpostazioni(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kServerAndOptions + "[Impostazioni]\r\n");
    QByteArray chunk;
    for (int i = 0; i < kLines; ++i) {
        chunk += "Chiave" + QByteArray::number(i) + "=valore " + QByteArray::number(i) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    f.write(kImpostazioniKeys);
}

void writeLongLine(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Riempitivo]\r\nLunga=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n");
    f.write(settingsTail());
}

// The program's loaders on the file as the settings file.
void loadAsTheProgram(benchmark::State& state, const char* name) {
    const QString settings = common::settingsFilePath();
    QFile::remove(settings);
    QFile::copy(filePath(name), settings);
    for (auto _ : state) {
        common::LeggiPercorsiDB();
        common::CaricaImpostazioni();
        benchmark::DoNotOptimize(common::ImpostazioniProgramma.InizioRicevute);
    }
    if (common::ImpostazioniProgramma.InizioRicevute != 10 ||
        common::ImpostazioniProgramma.CodiceChip != "AB12")
        state.SkipWithError("the settings at the end of the file were not read");
}

// The keys the two loaders ask, by section.
struct AskedSection {
    QByteArray name;
    std::vector<QByteArray> keys;
};

const std::vector<AskedSection> kPathsKeys{{"Server", {"DirDB"}}};
const std::vector<AskedSection> kSettingsKeys{
    {"Opzioni",
     {"NomiNuovi", "RegistraRifiuti", "Inattivi", "Arrotondamenti", "TipoIscrizione", "Stamparicevuta",
      "Prepararicevuta", "Stamparicevutedifferita"}},
    {"Impostazioni",
     {"Polling", "CodiceChip", "SerialeOnLine", "Seriale", "Chip", "MagneticaStrisciata", "MagneticaImbocco",
      "OnLine", "Nome", "Foto", "GiorniTolleranza", "InizioRicevute"}}};

const char* skipBlanks(const char* from, const char* to) {
    while (from < to && (*from == ' ' || *from == '\t'))
        ++from;
    return from;
}
const char* trimBlanks(const char* from, const char* to) {
    while (to > from && (to[-1] == ' ' || to[-1] == '\t'))
        --to;
    return to;
}
bool sameAscii(const char* from, const char* to, const QByteArray& name) {
    return to - from == name.size() && qstrnicmp(from, name.constData(), name.size()) == 0;
}

// The least a reader does for one loader: the values asked, in the order asked (empty when missing).
std::vector<QString> readLeast(const QString& path, const std::vector<AskedSection>& asked) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<std::vector<QString>> values;
    for (const AskedSection& a : asked)
        values.emplace_back(a.keys.size());
    std::vector<std::vector<bool>> found;
    for (const AskedSection& a : asked)
        found.emplace_back(a.keys.size(), false);
    std::vector<bool> seen(asked.size(), false);
    int open = -1;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const auto* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = newline ? newline : end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        const char* lineEnd = cr ? cr : stop;
        const char* s = skipBlanks(p, lineEnd);
        if (s < lineEnd && *s == '[') {
            if (const auto* close =
                    static_cast<const char*>(std::memchr(s, ']', static_cast<size_t>(lineEnd - s)))) {
                open = -1;
                const char* from = skipBlanks(s + 1, close);
                const char* to = trimBlanks(from, close);
                for (size_t i = 0; i < asked.size(); ++i) {
                    if (!seen[i] && sameAscii(from, to, asked[i].name)) {
                        seen[i] = true;
                        open = static_cast<int>(i);
                    }
                }
            }
        } else if (open >= 0 && s < lineEnd && *s != ';') {
            if (const auto* eq =
                    static_cast<const char*>(std::memchr(s, '=', static_cast<size_t>(lineEnd - s)))) {
                const char* keyEnd = trimBlanks(s, eq);
                const AskedSection& a = asked[static_cast<size_t>(open)];
                for (size_t k = 0; k < a.keys.size(); ++k) {
                    if (found[static_cast<size_t>(open)][k] || !sameAscii(s, keyEnd, a.keys[k]))
                        continue;
                    found[static_cast<size_t>(open)][k] = true;
                    const char* v = skipBlanks(eq + 1, lineEnd);
                    QString value = QString::fromUtf8(v, trimBlanks(v, lineEnd) - v);
                    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                        value = value.mid(1, value.size() - 2);
                    values[static_cast<size_t>(open)][k] = value.left(255);
                }
            }
        }
        p = lineEnd < end && *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? lineEnd + 2
                                                                                         : lineEnd + 1;
    }
    std::vector<QString> flat;
    for (auto& v : values)
        flat.insert(flat.end(), v.begin(), v.end());
    return flat;
}

// The reader table as the settings' loader reads it: the file opened read-only, the same select,
// at most 32 rows.
int readReadersLeast(const QByteArray& databasePath) {
    sqlite3* db = nullptr;
    int rows = 0;
    if (sqlite3_open_v2(databasePath.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT Indirizzo, Applicazione, Codice, Tipo, Controllo_memoria, Controllo_input, "
                "Controllo_fasce, Locazione FROM Lettori ORDER BY rowid",
                -1, &st, nullptr) == SQLITE_OK) {
            while (rows < 32 && sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < 8; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                ++rows;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

void loadPlainly(benchmark::State& state, const char* name) {
    const QString path = filePath(name);
    const QByteArray database = filePath(common::kMainDatabaseFileName).toUtf8();
    QString inizio;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readLeast(path, kPathsKeys)); // the paths' loader
        inizio = readLeast(path, kSettingsKeys).back();        // the settings' loader
        benchmark::DoNotOptimize(readReadersLeast(database));
    }
    if (inizio != QLatin1String("10"))
        state.SkipWithError("the settings at the end of the file were not read");
}

void BM_Settings_TwoMillionLines_Program(benchmark::State& state) {
    loadAsTheProgram(state, "righe.ini");
}
void BM_Settings_TwoMillionLines_PlainLeastRead(benchmark::State& state) {
    loadPlainly(state, "righe.ini");
}
void BM_Settings_TwoMillionKeysInARead_Program(benchmark::State& state) {
    loadAsTheProgram(state, "chiavi.ini");
}
void BM_Settings_TwoMillionKeysInARead_PlainLeastRead(benchmark::State& state) {
    loadPlainly(state, "chiavi.ini");
}
void BM_Settings_TenMegabyteLine_Program(benchmark::State& state) {
    loadAsTheProgram(state, "lunga.ini");
}
void BM_Settings_TenMegabyteLine_PlainLeastRead(benchmark::State& state) {
    loadPlainly(state, "lunga.ini");
}

BENCHMARK(BM_Settings_TwoMillionLines_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TwoMillionLines_PlainLeastRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TwoMillionKeysInARead_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TwoMillionKeysInARead_PlainLeastRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TenMegabyteLine_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TenMegabyteLine_PlainLeastRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    platform::setProgramFolder(dir.path());
    writeManyLines(filePath("righe.ini"));
    writeManyKeysInImpostazioni(filePath("chiavi.ini"));
    writeLongLine(filePath("lunga.ini"));
    // The reader table the loader reads after the keys.
    platform::openDatabase(QLatin1String(common::kMainConnection),
                           dir.filePath(QString::fromLatin1(common::kMainDatabaseFileName)),
                           common::mainMigrations());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    return 0;
}
