// The settings loaders on oversized settings files: two million lines (in sections the loaders skip,
// or all in the section they read), and one line of 10 MB. Each
// load is shown beside the same work done plainly: the file read with QFile once per loader (the two
// loaders read it once each), decoded, split into lines, and the first value of each key of the
// sections the loaders ask ([Server], [Opzioni], [Impostazioni]) kept in a hash for their look-ups.
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

// The plain comparison: per loader one read, one decoding, one split, the keys of the sections the
// loaders ask hashed by their first value.
QString readPlainly(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    QHash<QString, QString> values;
    QString section;
    bool wanted = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView t = line.trimmed();
        if (t.startsWith(u'[')) {
            section = t.mid(1, t.indexOf(u']') - 1).toString().toLower();
            wanted = section == u"server" || section == u"opzioni" || section == u"impostazioni";
            continue;
        }
        const qsizetype eq = wanted ? t.indexOf(u'=') : -1;
        if (eq > 0) {
            const QString key = section + u'/' + t.left(eq).trimmed().toString().toLower();
            if (!values.contains(key))
                values.insert(key, t.mid(eq + 1).trimmed().left(255).toString());
        }
    }
    return values.value(QStringLiteral("impostazioni/inizioricevute"));
}

void loadPlainly(benchmark::State& state, const char* name) {
    const QString path = filePath(name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readPlainly(path)); // the paths' loader
        benchmark::DoNotOptimize(readPlainly(path)); // the settings' loader
    }
}

void BM_Settings_TwoMillionLines_Program(benchmark::State& state) {
    loadAsTheProgram(state, "righe.ini");
}
void BM_Settings_TwoMillionLines_PlainReadAndSplit(benchmark::State& state) {
    loadPlainly(state, "righe.ini");
}
void BM_Settings_TwoMillionKeysInARead_Program(benchmark::State& state) {
    loadAsTheProgram(state, "chiavi.ini");
}
void BM_Settings_TwoMillionKeysInARead_PlainReadAndSplit(benchmark::State& state) {
    loadPlainly(state, "chiavi.ini");
}
void BM_Settings_TenMegabyteLine_Program(benchmark::State& state) {
    loadAsTheProgram(state, "lunga.ini");
}
void BM_Settings_TenMegabyteLine_PlainReadAndSplit(benchmark::State& state) {
    loadPlainly(state, "lunga.ini");
}

BENCHMARK(BM_Settings_TwoMillionLines_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TwoMillionLines_PlainReadAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TwoMillionKeysInARead_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TwoMillionKeysInARead_PlainReadAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TenMegabyteLine_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings_TenMegabyteLine_PlainReadAndSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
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
