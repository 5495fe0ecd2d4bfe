// Any bytes as the previous-results history file: loaded and written back without crashing.
#include "controller/history_list.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    vb::controller::THistoryList history(folder.path(), vb::controller::HistoryBufferHooks::None());
    history.LoadHistoryFromBytes(bytes, size % 2 == 0, 2, 100);
    vb::controller::HistoryWindowState state;
    state.rememberScreenPosition = true;
    history.HistoryBytes(state);
    return 0;
}
