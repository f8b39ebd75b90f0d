/*
 * Builds a child's LD_PRELOAD value: first the AddressSanitizer runtime this process loaded, then
 * the shim, then anything the environment already held, joined by colons. A process without that
 * runtime gets only the shim and the earlier value.
 */
#include "Preload.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <link.h>

namespace {

// The AddressSanitizer runtime this process loaded, if any.
QByteArray sanitizerRuntime() {
    QByteArray found;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // Both the GCC and the Clang runtime names are matched.
            const QByteArray name(info->dlpi_name);
            if (!name.contains("libasan.so") && !name.contains("libclang_rt.asan"))
                return 0;
            *static_cast<QByteArray*>(data) = name;
            // A nonzero return stops the walk at the first match.
            return 1;
        },
        &found);
    return found;
}

} // namespace

void preloadShim(QProcessEnvironment& env, const QString& shim) {
    QStringList preload;
    if (const QByteArray runtime = sanitizerRuntime(); !runtime.isEmpty())
        preload << QFile::decodeName(runtime);
    preload << shim;
    // The earlier value goes last, so the shim is searched before it.
    if (const QString before = env.value(QStringLiteral("LD_PRELOAD")); !before.isEmpty())
        preload << before;
    env.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(':')));
}
